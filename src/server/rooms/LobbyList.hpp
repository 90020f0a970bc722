#pragma once
// The room list of one lobby (app id and game version). Every entry carries the list version at
// which it last changed and every removal is remembered with its version, so a peer that last got
// version v is brought up to date with what changed after v alone: a delta, the same for every
// peer that got v, encoded once. A peer that got nothing yet (v = 0), or that fell behind the
// removals still remembered, gets the whole list with `replace`. An update is cut into pages of at
// most `maxEntries` rooms and removals and about `maxBytes` bytes, sent back to back.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "protocol/rooms/Messages.hpp"

namespace server::rooms {

// From the config (ServerLimits holds the values).
struct ListPaging {
  size_t maxEntries = 1;  // limits.maxListedRooms
  size_t maxBytes = 0;    // limits.maxRoomListBytes (a page holds at least one entry)
};

// Removals kept for deltas: as many as the list has entries, and at least this many. A peer
// further behind gets the whole list, which is then no larger than the delta would have been.
inline constexpr size_t kMinKeptRemovals = 64;

// A room's entry as the list shows it: the listed keys in the room's order, each while the
// entry's properties stay within `maxPropertyBytes` (a key that does not fit is left out).
protocol::rooms::RoomInfo ListedEntry(const std::string& name, int32_t playerCount, int32_t maxPlayers, bool open,
                                      bool visible, const protocol::rooms::Table& properties,
                                      const std::vector<std::string>& listedKeys, size_t maxPropertyBytes);

class LobbyList {
 public:
  using Pages = std::vector<std::vector<uint8_t>>;

  explicit LobbyList(ListPaging paging);

  // The listed rooms now, by creation serial: rooms not among them are removed, new ones added,
  // and an entry equal to what the list holds changes nothing. It does not matter where the
  // entries come from (this server's rooms or a directory of several hosts).
  void Sync(std::vector<std::pair<uint64_t, protocol::rooms::RoomInfo>> listed);

  uint64_t Version() const { return version_; }
  // The encoded pages that bring a peer from version `from` to Version(); null when it is up to
  // date. Shared by every peer that asks for the same update, and theirs to keep after a Sync
  // (a peer sent an update a page at a time finishes the one it started).
  std::shared_ptr<const Pages> UpdateFrom(uint64_t from);

  size_t Size() const { return entries_.size(); }

 private:
  struct Entry {
    protocol::rooms::RoomInfo info;
    uint64_t changed = 0;  // version of its last change
    uint64_t added = 0;    // version at which it joined the list
    size_t bytes = 0;      // what it takes in a page, near enough
  };
  struct Removal {
    uint64_t version = 0;
    uint64_t added = 0;  // peers that got a version before this never saw the room
    std::string name;
  };

  void Set(uint64_t serial, protocol::rooms::RoomInfo info);
  void Remove(uint64_t serial);
  Pages Build(uint64_t from) const;

  ListPaging paging_;
  std::map<uint64_t, Entry> entries_;                         // by creation serial: the list's order
  std::deque<Removal> removals_;                              // in version order
  uint64_t forgotten_ = 0;                                    // removals up to this version are no longer kept
  uint64_t version_ = 1;                                      // 0 is a peer's "nothing yet"
  std::map<uint64_t, std::shared_ptr<const Pages>> encoded_;  // by `from`, for the current version
};

}  // namespace server::rooms
