/*
 * Folds room-list pages into a working copy, which becomes the visible list once a page without
 * `more` arrives. Each page's removals run before its additions. A bad page drops the working
 * copy, and its update's later pages are skipped. Pages must be applied in arrival order, since
 * the gathering state carries over between calls.
 */
#include "protocol/rooms/RoomListState.hpp"

#include <algorithm>
#include <unordered_map>

namespace protocol::rooms {

RoomListState::Result RoomListState::Ignore(const RoomList& page, std::string why, std::string* error) {
  next_.reset();
  named_.clear();
  // When the bad page is also the last, nothing is left to skip and the next page starts a new
  // update.
  skipping_ = page.more;
  if (error) *error = std::move(why);
  return Result::Ignored;
}

RoomListState::Result RoomListState::Apply(RoomList& page, std::string* error) {
  if (skipping_) {  // the rest of an update already ignored
    skipping_ = page.more;
    return Result::Pending;
  }
  if (!next_) {
    next_ = page.replace ? std::vector<RoomInfo>{} : rooms_;
  } else if (page.replace) {
    return Ignore(page, "a room-list page replaces the list in the middle of an update", error);
  }
  std::vector<RoomInfo>& list = *next_;

  if (!page.removed.empty()) {
    std::unordered_set<std::string> gone(page.removed.begin(), page.removed.end());
    if (gone.size() != page.removed.size()) return Ignore(page, "a room-list page removes a room twice", error);
    const size_t before = list.size();
    std::erase_if(list, [&](const RoomInfo& r) { return gone.count(r.name) > 0; });
    // Listed names are unique, so the counts agree only if every name was found: two names with
    // one listed erase 1, not 2.
    if (before - list.size() != gone.size()) return Ignore(page, "a room-list page removes a room not listed", error);
  }

  // Built after the removals, because erasing shifts positions.
  std::unordered_map<std::string, size_t> at;
  at.reserve(list.size());
  for (size_t i = 0; i < list.size(); ++i) at.emplace(list[i].name, i);
  for (RoomInfo& r : page.rooms) {
    if (!named_.insert(r.name).second)
      return Ignore(page, "a room-list update names room \"" + r.name + "\" twice", error);
    std::erase_if(r.properties, [](const auto& kv) { return !IsFinite(kv.second); });
    auto it = at.find(r.name);
    if (it != at.end()) {
      list[it->second] = std::move(r);
    } else {
      at.emplace(r.name, list.size());
      list.push_back(std::move(r));
    }
  }

  if (page.more) return Result::Pending;
  // `list` refers into next_, so it is moved out before the reset.
  rooms_ = std::move(list);
  next_.reset();
  named_.clear();
  return Result::Updated;
}

void RoomListState::Reset() {
  rooms_.clear();
  next_.reset();
  named_.clear();
  skipping_ = false;
}

}  // namespace protocol::rooms
