/*
 * Tracks a lobby's listed rooms under a version counter and turns what changed since a given
 * version into encoded pages. Sync compares a fresh listing with the entries held; each difference
 * raises the version and stamps the entry or removal with it. UpdateFrom builds the pages for one
 * starting version and reuses them until a Sync changes something.
 */
#include "server/rooms/LobbyList.hpp"

#include <algorithm>

#include "protocol/rooms/Codec.hpp"

namespace server::rooms {

using namespace protocol::rooms;

namespace {
// Upper bounds of what msgpack adds around an entry's variable parts and around a page.
constexpr size_t kEntryOverhead = 24;
constexpr size_t kRemovalOverhead = 5;
constexpr size_t kPageOverhead = 16;
}  // namespace

RoomInfo ListedEntry(const std::string& name, int32_t playerCount, int32_t maxPlayers, bool open, bool visible,
                     const Table& properties, const std::vector<std::string>& listedKeys, size_t maxPropertyBytes) {
  RoomInfo info{name, playerCount, maxPlayers, open, visible, {}};
  size_t bytes = 0;
  for (const auto& key : listedKeys) {
    auto v = properties.find(key);
    if (v == properties.end()) continue;
    const size_t n = EncodedSize(key, v->second);
    // Skips this key but goes on, so a smaller later one can still fit: with a limit of 100 and
    // sizes 60, 50 and 30, the first and third are kept.
    if (bytes + n > maxPropertyBytes) continue;
    bytes += n;
    info.properties.emplace(key, v->second);
  }
  return info;
}

LobbyList::LobbyList(ListPaging paging) : paging_(paging) {
  paging_.maxEntries = std::max<size_t>(1, paging_.maxEntries);
}

void LobbyList::Sync(std::vector<std::pair<uint64_t, RoomInfo>> listed) {
  std::sort(listed.begin(), listed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  const uint64_t before = version_;
  // Both in serial order: one walk finds the gone, the new and the changed.
  std::vector<uint64_t> gone;
  auto have = entries_.begin();
  for (auto& [serial, info] : listed) {
    for (; have != entries_.end() && have->first < serial; ++have) gone.push_back(have->first);
    if (have != entries_.end() && have->first == serial) ++have;
    Set(serial, std::move(info));
  }
  for (; have != entries_.end(); ++have) gone.push_back(have->first);
  for (uint64_t serial : gone) Remove(serial);
  // Cached pages lead to the old version, so they are stale once it moves.
  if (version_ != before) encoded_.clear();
}

void LobbyList::Set(uint64_t serial, RoomInfo info) {
  auto it = entries_.find(serial);
  if (it != entries_.end() && it->second.info == info) return;
  ++version_;
  // The joining version is set once here; Build uses it to tell whether a peer can have seen the
  // room.
  if (it == entries_.end()) it = entries_.emplace(serial, Entry{{}, 0, version_, 0}).first;
  Entry& e = it->second;
  e.bytes = info.name.size() + kEntryOverhead;
  for (const auto& [k, v] : info.properties) e.bytes += EncodedSize(k, v);
  e.info = std::move(info);
  e.changed = version_;
}

void LobbyList::Remove(uint64_t serial) {
  auto it = entries_.find(serial);
  if (it == entries_.end()) return;
  ++version_;
  removals_.push_back(Removal{version_, it->second.added, std::move(it->second.info.name)});
  entries_.erase(it);
  // With 10 entries left, a 65th removal pushes out the oldest.
  while (removals_.size() > std::max(kMinKeptRemovals, entries_.size())) {
    forgotten_ = removals_.front().version;
    removals_.pop_front();
  }
}

std::shared_ptr<const LobbyList::Pages> LobbyList::UpdateFrom(uint64_t from) {
  if (from >= version_) return nullptr;
  auto it = encoded_.find(from);
  if (it == encoded_.end()) it = encoded_.emplace(from, std::make_shared<const Pages>(Build(from))).first;
  return it->second;
}

LobbyList::Pages LobbyList::Build(uint64_t from) const {
  // A peer exactly at forgotten_ needs only later removals, which are still kept, hence the strict
  // comparison.
  const bool whole = from == 0 || from < forgotten_;
  Pages pages;
  RoomList page;
  page.replace = whole;
  size_t items = 0, bytes = kPageOverhead;
  auto flush = [&] {
    page.more = true;
    pages.emplace_back();
    EncodeAppend(ServerMessage(page), pages.back());
    page = RoomList{};
    page.replace = false;
    items = 0;
    bytes = kPageOverhead;
  };
  auto room = [&](size_t n) {
    // Closes the page before an item that would overflow it: with maxEntries 2, the third item
    // starts a new page. An oversized item still goes out, because an empty page is never flushed.
    if (items > 0 && (items + 1 > paging_.maxEntries || bytes + n > paging_.maxBytes)) flush();
    ++items;
    bytes += n;
  };
  if (!whole)
    for (auto r = std::upper_bound(removals_.begin(), removals_.end(), from,
                                   [](uint64_t v, const Removal&x) { return v < x.version; });
         r != removals_.end(); ++r) {
      if (r->added > from) continue;  // the peer never saw it
      room(r->name.size() + kRemovalOverhead);
      page.removed.push_back(r->name);
    }
  for (const auto& [serial, e] : entries_) {
    if (!whole && e.changed <= from) continue;
    room(e.bytes);
    page.rooms.push_back(e.info);
  }
  // A room added at 6 and removed at 7 leaves a peer at 5 nothing to learn, so no pages result. A
  // whole list yields a page even when empty, since `replace` must still reach the peer.
  if (!whole && pages.empty() && page.rooms.empty() && page.removed.empty()) return pages;
  page.more = false;
  pages.emplace_back();
  EncodeAppend(ServerMessage(page), pages.back());
  return pages;
}

}  // namespace server::rooms
