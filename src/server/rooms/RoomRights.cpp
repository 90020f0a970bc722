/*
 * Answers permission and visibility questions from the config's rules, without keeping or changing
 * any state: callers pass in the peer's standing and the tables concerned. Calls go through
 * RuleOf, while room keys go through the map of keys that belong to a team. Team 0 stands for
 * none, both for a player without a usable team value and for a room key open to everyone.
 */
#include "server/rooms/RoomRights.hpp"

#include <algorithm>
#include <cstdint>

namespace server::rooms {

using namespace protocol::rooms;

CallRule RoomRights::RuleOf(const std::string& method) const {
  auto it = config_->rpcRules.find(method);
  return it == config_->rpcRules.end() ? config_->rpcUnlisted : it->second;
}

// The rules do not include one another: a master who does not control the view fails an Owner
// rule, and a controller who is not master fails a Master rule. A method the config does not list
// gets the `rpcUnlisted` rule.
bool RoomRights::MayCall(const std::string& method, bool isMaster, bool controlsView) const {
  switch (RuleOf(method)) {
    case CallRule::Anyone:
      return true;
    case CallRule::Owner:
      return controlsView;
    case CallRule::Master:
      return isMaster;
  }
  return false;
}

// Returns the first key whose new value is not allowed, or null when all pass. With 1 and 2
// allowed, an int32 3 is denied, and so is a value of another type. The pointer leads into the
// config, not into `changes`.
const std::string* RoomRights::DeniedOwnerKey(const Table& changes) const {
  for (const auto& [key, value] : changes) {
    auto rule = config_->masterPlayerKeys.find(key);
    if (rule == config_->masterPlayerKeys.end()) continue;
    const auto* n = std::get_if<int32_t>(&value);
    const auto& allowed = rule->second;
    if (!n || std::find(allowed.begin(), allowed.end(), *n) == allowed.end()) return &rule->first;
  }
  return nullptr;
}

// A template without an entry gets SIZE_MAX, in effect no cap.
size_t RoomRights::ViewCap(const std::string& templateName) const {
  auto it = config_->viewsPerTemplate.find(templateName);
  return it == config_->viewsPerTemplate.end() ? SIZE_MAX : it->second;
}

int32_t RoomRights::TeamOf(const Table& playerTable) const {
  if (!HasTeams()) return 0;
  auto it = playerTable.find(config_->teamKey);
  if (it == playerTable.end()) return 0;
  // A team value that is not an int32 counts as no team.
  const auto* n = std::get_if<int32_t>(&it->second);
  return n ? *n : 0;
}

bool RoomRights::TouchesTeam(const Table& changes) const { return HasTeams() && changes.count(config_->teamKey); }

int32_t RoomRights::TeamOfRoomKey(const std::string& key) const {
  auto it = config_->teamRoomKeys.find(key);
  return it == config_->teamRoomKeys.end() ? 0 : it->second;
}

bool RoomRights::HasTeamKeys(const Table& changes) const {
  if (config_->teamRoomKeys.empty()) return false;
  return std::any_of(changes.begin(), changes.end(), [&](const auto& kv) { return TeamOfRoomKey(kv.first) != 0; });
}

Table RoomRights::Visible(const Table& table, int32_t team, bool everything) const {
  if (everything || config_->teamRoomKeys.empty()) return table;
  Table out;
  for (const auto& [key, value] : table) {
    const int32_t only = TeamOfRoomKey(key);
    if (only == 0 || only == team) out.emplace(key, value);
  }
  return out;
}

// Only what differs between the two views is returned. Going from team 1 to team 2, team 1's keys
// become Null and team 2's carry their current values; a player who saw everything before and
// still does gets an empty table.
Table RoomRights::VisibilityChange(const Table& room, int32_t teamBefore, bool allBefore, int32_t teamAfter,
                                   bool allAfter) const {
  Table out;
  for (const auto& [key, only] : config_->teamRoomKeys) {
    auto it = room.find(key);
    // A key the room does not hold has nothing to show or withdraw.
    if (it == room.end()) continue;
    const bool before = allBefore || teamBefore == only;
    const bool after = allAfter || teamAfter == only;
    if (before != after) out.emplace(key, after ? it->second : Value{Null{}});
  }
  return out;
}

}  // namespace server::rooms
