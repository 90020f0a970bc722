#pragma once
// The rights of a room's members beyond "a non-master writes only its own table", as the config
// gives them (RightsConfig): who may make which remote call, which player keys only the master
// writes, how many live views of a template one player may hold, and which room keys only one
// team sees. Pure decisions on names and tables; the server applies them (RoomServer).
#include <cstddef>
#include <cstdint>
#include <string>

#include "protocol/rooms/Value.hpp"
#include "server/rooms/ServerConfig.hpp"

namespace server::rooms {

class RoomRights {
 public:
  // `config` must outlive this (the server's).
  explicit RoomRights(const RightsConfig& config) : config_(&config) {}

  CallRule RuleOf(const std::string& method) const;
  // `controlsView`: the sender owns the view (for a scene view: is the master).
  bool MayCall(const std::string& method, bool isMaster, bool controlsView) const;

  // A non-master's write of its own table: the first key it may not write (a master's key with
  // a value the owner may not set), or null when the write is its to make.
  const std::string* DeniedOwnerKey(const protocol::rooms::Table& changes) const;

  // Live views of `templateName` one player may hold; SIZE_MAX when the config sets no cap.
  size_t ViewCap(const std::string& templateName) const;

  // ---- teams ----
  bool HasTeams() const { return !config_->teamKey.empty(); }
  // A member's team from its table: the team key's whole number; 0 (no team) when absent or not one.
  int32_t TeamOf(const protocol::rooms::Table& playerTable) const;
  // Whether a player-table write may change the member's team.
  bool TouchesTeam(const protocol::rooms::Table& changes) const;
  // The team that alone sees room key `key`; 0 when every member sees it.
  int32_t TeamOfRoomKey(const std::string& key) const;
  bool HasTeamKeys(const protocol::rooms::Table& changes) const;
  // What of `table` (a room table or a change of it) a member of `team` sees; `everything` for
  // the master and the writer.
  protocol::rooms::Table Visible(const protocol::rooms::Table& table, int32_t team, bool everything) const;
  // The team keys of `room` whose visibility differs between the two views of one member: the
  // value for those it now sees, Null for those it no longer does. Empty when nothing changed.
  protocol::rooms::Table VisibilityChange(const protocol::rooms::Table& room, int32_t teamBefore, bool allBefore,
                                          int32_t teamAfter, bool allAfter) const;

 private:
  const RightsConfig* config_;
};

}  // namespace server::rooms
