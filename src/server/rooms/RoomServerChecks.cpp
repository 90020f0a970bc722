// Checks: what a request may hold, what a room may hold, and the sizes the snapshot bound counts.
#include <algorithm>

#include "protocol/rooms/Codec.hpp"
#include "server/rooms/RoomServerImpl.hpp"

namespace server::rooms {

using namespace protocol::rooms;

std::string RoomServer::Impl::AppKey(const std::string& appId, const std::string& version) {
  return appId + '\n' + version;
}

bool RoomServer::Impl::IsSceneView(int32_t viewId) { return viewId > 0 && viewId < kViewsPerOwner; }

size_t RoomServer::Impl::TableBytes(const Table& t) {
  size_t n = 5;
  for (const auto& [k, v] : t) n += EncodedSize(k, v);
  return n;
}
size_t RoomServer::Impl::ListBytes(const ValueList& l) {
  size_t n = 5;
  for (const auto& v : l) n += EncodedSize(v);
  return n;
}
// A player record and an instantiation in a snapshot: their variable parts plus a generous
// allowance for the fixed fields.
size_t RoomServer::Impl::MemberBytes(const std::string& nickname, const Table& t) {
  return nickname.size() + 16 + TableBytes(t);
}
size_t RoomServer::Impl::ViewBytes(const Instantiated& v) { return v.templateName.size() + 64 + ListBytes(v.data); }

bool RoomServer::Impl::ValueOk(const Value& v) const {
  if (auto s = std::get_if<std::string>(&v)) return s->size() <= config.limits.maxStringBytes;
  if (auto a = std::get_if<IntArray>(&v)) return a->size() <= config.limits.maxListEntries;
  return true;
}
bool RoomServer::Impl::ListOk(const ValueList& l) const {
  return l.size() <= config.limits.maxListEntries &&
         std::all_of(l.begin(), l.end(), [&](const Value& v) { return ValueOk(v); });
}
bool RoomServer::Impl::TableOk(const Table& t) const {
  if (t.size() > config.limits.maxPropertiesPerTable) return false;
  for (const auto& [k, v] : t)
    if (k.empty() || k.size() > config.limits.maxKeyBytes || !ValueOk(v)) return false;
  return true;
}
bool RoomServer::Impl::NameOk(const std::string& s, bool mayBeEmpty) const {
  return (mayBeEmpty || !s.empty()) && s.size() <= config.limits.maxNameBytes;
}
int32_t RoomServer::Impl::Capacity(const Room& r) const {
  int32_t cap = config.limits.maxPlayersPerRoom;
  return r.options.maxPlayers > 0 ? std::min(r.options.maxPlayers, cap) : cap;
}
// What writes and instantiations may fill: the snapshot bound less room for every player's
// record, since joining itself is never refused for size.
size_t RoomServer::Impl::SnapshotBudget(const Room& r) const {
  const size_t reserve = size_t(Capacity(r)) * (config.limits.maxNameBytes + 24);
  return config.limits.maxSnapshotBytes > reserve ? config.limits.maxSnapshotBytes - reserve : 0;
}
bool RoomServer::Impl::SnapshotFits(const Room& r, size_t removed, size_t added) const {
  return added <= removed || r.snapshotBytes - std::min(removed, r.snapshotBytes) + added <= SnapshotBudget(r);
}
RoomServer::Impl::Member* RoomServer::Impl::FindMember(Room& r, int32_t actor) {
  auto it = r.members.find(actor);
  return it == r.members.end() ? nullptr : &it->second;
}
Instantiated* RoomServer::Impl::FindView(Room& r, int32_t viewId) {
  for (auto& v : r.cache)
    if (v.viewId == viewId) return &v;
  return nullptr;
}

}  // namespace server::rooms
