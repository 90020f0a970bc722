#pragma once
// A client's copy of its lobby's room list, put together from RoomList updates (Messages.hpp):
// pages gather until an update's last one, and only then does the list change, so a reader
// always sees a whole list. An update that does not fit what the client holds (a page that
// removes a room it does not list, names a room twice, or sets `replace` after its first page)
// is ignored whole and the list stays as it was.
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "protocol/rooms/Messages.hpp"

namespace protocol::rooms {

class RoomListState {
 public:
  enum class Result { Pending, Updated, Ignored };

  // Takes one page: Updated when it completed an update, Ignored (with `error` saying why) when
  // it showed the update to be bad, Pending otherwise (the rest of a bad update too). Entries'
  // values that are not finite numbers are dropped.
  Result Apply(RoomList& page, std::string* error = nullptr);
  // Back to an empty list (a new connection).
  void Reset();

  const std::vector<RoomInfo>& rooms() const { return rooms_; }

 private:
  Result Ignore(const RoomList& page, std::string why, std::string* error);

  std::vector<RoomInfo> rooms_;                // the list as of the last whole update
  std::optional<std::vector<RoomInfo>> next_;  // the update being gathered
  std::unordered_set<std::string> named_;      // rooms the update has carried so far
  bool skipping_ = false;                      // the rest of an ignored update
};

}  // namespace protocol::rooms
