/*
 * Keeps the shared register of rooms, peers and connections, and the methods that touch it take
 * the one mutex so that a check and its count are one step. A room starts as a reservation in
 * Place (serial 0, already counted in rooms_ and roomsOn_), becomes listed through Created, is
 * refreshed by Update and goes in Closed; Lapse removes a reservation that ran out. Peer and
 * listing changes are noted for the other hosts by Changed, and each host collects its notes with
 * TakeChanges.
 */
#include "server/rooms/RoomDirectory.hpp"

#include <algorithm>

namespace server::rooms {

using protocol::rooms::RoomInfo;

// Zero hosts still gives one slot in ports_. roomsOn_ and changes_ take their size from it, so
// they rely on ports_ being declared before them in the class.
RoomDirectory::RoomDirectory(size_t hosts, size_t maxRooms, size_t maxPeers, size_t maxPeersPerAddress,
                             double reserveSeconds)
    : maxRooms_(maxRooms),
      maxPeers_(maxPeers),
      maxPeersPerAddress_(maxPeersPerAddress),
      reserve_(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(reserveSeconds))),
      epoch_(Clock::now()),
      ports_(std::max<size_t>(hosts, 1), 0),
      roomsOn_(ports_.size(), 0),
      changes_(ports_.size()) {}

RoomDirectory::RoomDirectory(size_t hosts, const ServerConfig& config)
    : RoomDirectory(hosts, config.limits.maxRooms, config.limits.maxPeers, config.limits.maxPeersPerAddress,
                    2 * config.connectTimeoutSeconds) {}

// The caller holds mutex_. The host that made the change is skipped, since it marks its own lobby.
// Notes for one key merge and true wins, in whichever order they came.
void RoomDirectory::Changed(const std::string& appKey, size_t from, bool list) {
  for (size_t h = 0; h < changes_.size(); ++h) {
    if (h == from) continue;
    auto [it, added] = changes_[h].emplace(appKey, list);
    if (!added) it->second = it->second || list;
  }
}

bool RoomDirectory::AddPeer(const std::string& appKey, size_t host) {
  std::lock_guard lock(mutex_);
  if (online_ >= maxPeers_) return false;
  ++online_;
  ++lobbies_[appKey].online;
  Changed(appKey, host, false);
  return true;
}

void RoomDirectory::RemovePeer(const std::string& appKey, size_t host) {
  std::lock_guard lock(mutex_);
  auto it = lobbies_.find(appKey);
  // With nobody online under this key there is nothing to take off, and going on would wrap the
  // unsigned online_.
  if (it == lobbies_.end() || it->second.online == 0) return;
  --online_;
  --it->second.online;
  Changed(appKey, host, false);
  if (it->second.online == 0 && it->second.rooms.empty()) lobbies_.erase(it);
}

bool RoomDirectory::AddConnection(uint32_t address) {
  std::lock_guard lock(mutex_);
  size_t& n = connections_[address];
  if (n >= maxPeersPerAddress_) return false;
  ++n;
  return true;
}

void RoomDirectory::RemoveConnection(uint32_t address) {
  std::lock_guard lock(mutex_);
  auto it = connections_.find(address);
  if (it == connections_.end()) return;
  // An address goes with its last connection, which keeps the map from growing with every address
  // seen.
  if (--it->second == 0) connections_.erase(it);
}

// Reservations whose creator never came free their names and their place under the limit.
void RoomDirectory::Lapse(AppLobby& lobby, Clock::time_point now) {
  for (auto it = lobby.rooms.begin(); it != lobby.rooms.end();) {
    if (it->second.serial == 0 && it->second.reservedUntil <= now) {
      --roomsOn_[it->second.host];
      --rooms_;
      it = lobby.rooms.erase(it);
    } else {
      ++it;
    }
  }
}

RoomDirectory::Placement RoomDirectory::Place(const std::string& appKey, const std::string& name, size_t host,
                                              bool create) {
  using Kind = Placement::Kind;
  std::lock_guard lock(mutex_);
  AppLobby& lobby = lobbies_[appKey];
  const auto now = Clock::now();
  // Lapsing first lets an expired reservation of this very name be placed afresh and gives its
  // slot back before the limit check. Only this app key's rooms are swept.
  Lapse(lobby, now);
  auto it = lobby.rooms.find(name);
  if (it != lobby.rooms.end()) {
    const Entry& e = it->second;
    if (e.serial == 0 && !create) return {Kind::NotFound, e.host};  // reserved, not made yet
    return {e.host == host ? Kind::Here : Kind::Elsewhere, e.host};
  }
  if (!create) return {Kind::NotFound, host};
  if (rooms_ >= maxRooms_) return {Kind::Full, host};
  size_t target = host;
  // Starting at the asking host with a strict less-than keeps ties here: with counts {2, 1, 1},
  // host 0 is sent to host 1, while host 2 stays on host 2.
  for (size_t h = 0; h < roomsOn_.size(); ++h)
    if (roomsOn_[h] < roomsOn_[target]) target = h;
  Entry& e = lobby.rooms[name];
  e.host = target;
  e.reservedUntil = now + reserve_;
  e.info.name = name;
  ++roomsOn_[target];
  ++rooms_;
  return {target == host ? Kind::Here : Kind::Elsewhere, target};
}

uint64_t RoomDirectory::Created(const std::string& appKey, size_t host, RoomInfo entry) {
  std::lock_guard lock(mutex_);
  AppLobby& lobby = lobbies_[appKey];
  auto [it, added] = lobby.rooms.try_emplace(entry.name);
  Entry& e = it->second;
  // A reservation made for this host was counted by Place. A new entry adds to both totals, while
  // one held under another host only moves its count across.
  if (added || e.host != host) {  // not reserved here (a lapsed reservation): counted now
    if (!added) --roomsOn_[e.host];
    if (added) ++rooms_;
    ++roomsOn_[host];
    e.host = host;
  }
  if (e.serial != 0) lobby.bySerial.erase(e.serial);
  e.serial = nextSerial_++;
  e.info = std::move(entry);
  // std::map nodes stay put, so this pointer holds until the entry is erased; Closed takes the
  // serial out first for that reason.
  lobby.bySerial[e.serial] = &e;
  Changed(appKey, host, true);
  return e.serial;
}

void RoomDirectory::Update(const std::string& appKey, size_t host, const RoomInfo& entry) {
  std::lock_guard lock(mutex_);
  auto l = lobbies_.find(appKey);
  if (l == lobbies_.end()) return;
  auto it = l->second.rooms.find(entry.name);
  if (it == l->second.rooms.end() || it->second.host != host) return;
  it->second.info = entry;
  Changed(appKey, host, true);
}

void RoomDirectory::Closed(const std::string& appKey, const std::string& name, size_t host) {
  std::lock_guard lock(mutex_);
  auto l = lobbies_.find(appKey);
  if (l == lobbies_.end()) return;
  auto it = l->second.rooms.find(name);
  if (it == l->second.rooms.end() || it->second.host != host) return;
  if (it->second.serial != 0) l->second.bySerial.erase(it->second.serial);
  --roomsOn_[host];
  --rooms_;
  l->second.rooms.erase(it);
  Changed(appKey, host, true);
  if (l->second.online == 0 && l->second.rooms.empty()) lobbies_.erase(l);
}

RoomDirectory::Counts RoomDirectory::CountsOf(const std::string& appKey) const {
  std::lock_guard lock(mutex_);
  auto l = lobbies_.find(appKey);
  if (l == lobbies_.end()) return {};
  // Counting bySerial leaves reservations out.
  return {l->second.online, int32_t(l->second.bySerial.size())};
}

std::vector<std::pair<uint64_t, RoomInfo>> RoomDirectory::Listing(const std::string& appKey) const {
  std::lock_guard lock(mutex_);
  std::vector<std::pair<uint64_t, RoomInfo>> out;
  auto l = lobbies_.find(appKey);
  if (l == lobbies_.end()) return out;
  out.reserve(l->second.bySerial.size());
  for (const auto& [serial, e] : l->second.bySerial) out.emplace_back(serial, e->info);
  return out;
}

std::vector<std::pair<std::string, bool>> RoomDirectory::TakeChanges(size_t host) {
  std::lock_guard lock(mutex_);
  auto& mine = changes_.at(host);
  std::vector<std::pair<std::string, bool>> out(mine.begin(), mine.end());
  mine.clear();
  return out;
}

}  // namespace server::rooms
