#include "server/rooms/RoomDirectory.hpp"

#include <algorithm>
#include <cstdint>

namespace server::rooms {

using protocol::rooms::RoomInfo;

RoomDirectory::RoomDirectory(size_t hosts, const ServerConfig& config)
    : maxRooms_(config.limits.maxRooms),
      maxPeers_(config.limits.maxPeers),
      maxPeersPerAddress_(config.limits.maxPeersPerAddress),
      maxReservationsPerAddress_(config.limits.maxReservationsPerAddress),
      reserve_(
          std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(2 * config.connectTimeoutSeconds))),
      epoch_(Clock::now()),
      ports_(std::max<size_t>(hosts, 1), 0),
      roomsOn_(ports_.size(), 0),
      slots_(ports_.size()),
      changes_(ports_.size()) {}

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
  if (--it->second == 0) connections_.erase(it);
}

void RoomDirectory::SetSlots(size_t host, size_t taken, size_t total) {
  std::lock_guard lock(mutex_);
  slots_.at(host) = {taken, total};
}

// A reservation ends (its room was made, or it lapsed): its asker's address may reserve again.
void RoomDirectory::Unreserved(const Entry& e) {
  auto it = reservedBy_.find(e.address);
  if (it != reservedBy_.end() && --it->second == 0) reservedBy_.erase(it);
}

// Reservations whose creator never came free their names, their place under the room limit and
// their asker's share, whichever app key they were made for.
void RoomDirectory::Lapse(Clock::time_point now) {
  while (!reservations_.empty() && reservations_.front().until <= now) {
    const Reservation r = std::move(reservations_.front());
    reservations_.pop_front();
    auto l = lobbies_.find(r.appKey);
    if (l == lobbies_.end()) continue;
    auto it = l->second.rooms.find(r.name);
    // Made since, or closed and reserved again (a later entry of the queue covers that one).
    if (it == l->second.rooms.end() || it->second.serial != 0 || it->second.reservedUntil != r.until) continue;
    Unreserved(it->second);
    --roomsOn_[it->second.host];
    --rooms_;
    l->second.rooms.erase(it);
    if (l->second.online == 0 && l->second.rooms.empty()) lobbies_.erase(l);
  }
}

// Hosts with free slots for the room's seats, the fewest rooms first (the asker's own on a tie);
// when none has that many, the one with the most free. The creator's own slot on the asking host
// is free to it.
size_t RoomDirectory::Target(size_t host, size_t seats) const {
  auto freeOn = [&](size_t h) -> size_t {
    const Slots& s = slots_[h];
    if (s.total == 0) return SIZE_MAX;
    const size_t taken = h == host && s.taken > 0 ? s.taken - 1 : s.taken;
    return s.total > taken ? s.total - taken : 0;
  };
  size_t best = SIZE_MAX, roomiest = host;
  for (size_t h = 0; h < roomsOn_.size(); ++h) {
    if (freeOn(h) > freeOn(roomiest)) roomiest = h;
    if (freeOn(h) < seats) continue;
    if (best == SIZE_MAX || roomsOn_[h] < roomsOn_[best] || (roomsOn_[h] == roomsOn_[best] && h == host)) best = h;
  }
  return best != SIZE_MAX ? best : roomiest;
}

RoomDirectory::Placement RoomDirectory::Place(const std::string& appKey, const std::string& name, size_t host,
                                              bool create, Asker asker) {
  using Kind = Placement::Kind;
  std::lock_guard lock(mutex_);
  const auto now = Clock::now();
  Lapse(now);
  auto l = lobbies_.find(appKey);
  if (l != lobbies_.end()) {
    auto it = l->second.rooms.find(name);
    if (it != l->second.rooms.end()) {
      const Entry& e = it->second;
      if (e.serial == 0 && !create) return {Kind::NotFound, e.host};  // reserved, not made yet
      return {e.host == host ? Kind::Here : Kind::Elsewhere, e.host};
    }
  }
  if (!create) return {Kind::NotFound, host};
  if (rooms_ >= maxRooms_) return {Kind::Full, host};
  size_t& reserved = reservedBy_[asker.address];
  if (asker.address != 0 && reserved >= maxReservationsPerAddress_) return {Kind::Busy, host};
  ++reserved;
  const size_t target = Target(host, std::max<size_t>(asker.seats, 1));
  Entry& e = lobbies_[appKey].rooms[name];
  e.host = target;
  e.reservedUntil = now + reserve_;
  e.address = asker.address;
  e.info.name = name;
  reservations_.push_back({e.reservedUntil, appKey, name});
  ++roomsOn_[target];
  ++rooms_;
  return {target == host ? Kind::Here : Kind::Elsewhere, target};
}

uint64_t RoomDirectory::Created(const std::string& appKey, size_t host, RoomInfo entry) {
  std::lock_guard lock(mutex_);
  AppLobby& lobby = lobbies_[appKey];
  auto [it, added] = lobby.rooms.try_emplace(entry.name);
  Entry& e = it->second;
  if (!added && e.serial == 0) Unreserved(e);
  if (added || e.host != host) {  // not reserved here (a lapsed reservation): counted now
    if (!added) --roomsOn_[e.host];
    if (added) ++rooms_;
    ++roomsOn_[host];
    e.host = host;
  }
  if (e.serial != 0) lobby.bySerial.erase(e.serial);
  e.serial = nextSerial_++;
  e.info = std::move(entry);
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
  if (it->second.serial == 0) Unreserved(it->second);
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
