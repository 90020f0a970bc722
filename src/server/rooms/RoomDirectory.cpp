#include "server/rooms/RoomDirectory.hpp"

#include <algorithm>
#include <cstdint>
#include <set>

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

void RoomDirectory::Join(std::shared_ptr<ClusterDirectory> cluster) {
  cluster_ = std::move(cluster);
  cluster_->Start([this] { return Local(); },
                  [this](const std::string& appKey, bool list) {
                    std::lock_guard lock(mutex_);
                    Changed(appKey, SIZE_MAX, list);
                  });
}

void RoomDirectory::Leave() {
  if (cluster_) cluster_->Stop();
}

LocalState RoomDirectory::Local() const {
  std::lock_guard lock(mutex_);
  LocalState st;
  for (const auto& [appKey, lobby] : lobbies_) {
    if (lobby.online > 0) st.online.emplace_back(appKey, lobby.online);
    for (const auto& [serial, e] : lobby.bySerial) st.rooms.push_back({appKey, serial, ports_[e->host], e->info});
  }
  st.ports = ports_;
  st.roomCount = rooms_;
  st.maxRooms = maxRooms_;
  return st;
}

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
  if (cluster_) cluster_->MarkDirty();
  return true;
}

void RoomDirectory::RemovePeer(const std::string& appKey, size_t host) {
  std::lock_guard lock(mutex_);
  auto it = lobbies_.find(appKey);
  if (it == lobbies_.end() || it->second.online == 0) return;
  --online_;
  --it->second.online;
  Changed(appKey, host, false);
  if (cluster_) cluster_->MarkDirty();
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
  {
    std::lock_guard lock(mutex_);
    const auto now = Clock::now();
    Lapse(now);
    auto l = lobbies_.find(appKey);
    if (l != lobbies_.end()) {
      auto it = l->second.rooms.find(name);
      if (it != l->second.rooms.end()) {
        const Entry& e = it->second;
        if (e.serial == 0 && !create) return {Kind::NotFound, e.host};  // reserved, not made yet
        if (e.host == host) return {Kind::Here, e.host};
        return {Kind::Elsewhere, e.host, {}, ports_[e.host]};
      }
    }
    if (!cluster_) {
      if (!create) return {Kind::NotFound, host};
      if (rooms_ >= maxRooms_) return {Kind::Full, host};
      return Reserve(appKey, name, host, asker, now);
    }
    if (create && asker.address != 0 && reservedBy_[asker.address] >= maxReservationsPerAddress_)
      return {Kind::Busy, host};
  }
  return PlaceInCluster(appKey, name, host, create, asker);
}

// A new room on a host of this process (under the lock).
RoomDirectory::Placement RoomDirectory::Reserve(const std::string& appKey, const std::string& name, size_t host,
                                                Asker asker, Clock::time_point now) {
  using Kind = Placement::Kind;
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
  if (target == host) return {Kind::Here, target};
  return {Kind::Elsewhere, target, {}, ports_[target]};
}

// Not a room of this process: the cluster says where it is, or where a new one goes. The store is
// asked without the directory's lock, so the other hosts carry on meanwhile.
RoomDirectory::Placement RoomDirectory::PlaceInCluster(const std::string& appKey, const std::string& name, size_t host,
                                                       bool create, Asker asker) {
  using Kind = Placement::Kind;
  using Where = ClusterDirectory::Where;
  if (!cluster_->Available()) return {Kind::Unavailable, host};
  Where where;
  if (!create) {
    where = cluster_->Locate(host, appKey, name);
    // Ours but not made yet (placed here by another node, its creator still on the way).
    if (where.kind == Where::Kind::Mine) return {Kind::NotFound, host};
  } else {
    size_t rooms = 0;
    {
      std::lock_guard lock(mutex_);
      rooms = rooms_;
    }
    const Where target = cluster_->ChooseNode(rooms, maxRooms_);
    if (target.kind == Where::Kind::Absent) return {Kind::Full, host};
    // A name placed on another node waits there for its creator as long as a reservation here
    // would; a name kept here is renewed with its room at the next publication.
    where = cluster_->Claim(host, appKey, name, target, std::chrono::duration<double>(reserve_).count());
  }
  switch (where.kind) {
    case Where::Kind::Unavailable:
      return {Kind::Unavailable, host};
    case Where::Kind::Absent:
      return {Kind::NotFound, host};
    case Where::Kind::Other:
      return {Kind::Elsewhere, host, where.host, where.port};
    case Where::Kind::Mine:
      break;
  }
  // Claimed for this node. Another host of ours may have claimed it too meanwhile (the claim is
  // per node): whoever reserves it here first has it.
  std::lock_guard lock(mutex_);
  const auto now = Clock::now();
  Lapse(now);
  auto l = lobbies_.find(appKey);
  if (l != lobbies_.end()) {
    auto it = l->second.rooms.find(name);
    if (it != l->second.rooms.end()) {
      if (it->second.host == host) return {Kind::Here, host};
      return {Kind::Elsewhere, it->second.host, {}, ports_[it->second.host]};
    }
  }
  if (rooms_ >= maxRooms_) return {Kind::Full, host};
  return Reserve(appKey, name, host, asker, now);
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
  // Across nodes, serials must not collide and must keep creation order.
  e.serial = cluster_ ? cluster_->NewSerial() : nextSerial_++;
  e.info = std::move(entry);
  lobby.bySerial[e.serial] = &e;
  Changed(appKey, host, true);
  if (cluster_) cluster_->MarkDirty();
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
  if (cluster_) cluster_->MarkDirty();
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
  if (cluster_) cluster_->Release(appKey, name);
  if (l->second.online == 0 && l->second.rooms.empty()) lobbies_.erase(l);
}

RoomDirectory::Counts RoomDirectory::CountsOf(const std::string& appKey) const {
  std::lock_guard lock(mutex_);
  Counts c;
  if (cluster_) {
    c.online = cluster_->RemoteOnline(appKey);
    c.rooms = int32_t(cluster_->RemoteRooms(appKey).size());
  }
  auto l = lobbies_.find(appKey);
  if (l == lobbies_.end()) return c;
  c.online += l->second.online;
  c.rooms += int32_t(l->second.bySerial.size());
  return c;
}

std::vector<std::pair<uint64_t, RoomInfo>> RoomDirectory::Listing(const std::string& appKey) const {
  std::lock_guard lock(mutex_);
  std::vector<std::pair<uint64_t, RoomInfo>> out;
  auto l = lobbies_.find(appKey);
  if (l != lobbies_.end()) {
    out.reserve(l->second.bySerial.size());
    for (const auto& [serial, e] : l->second.bySerial) out.emplace_back(serial, e->info);
  }
  if (cluster_) {
    // Ours first: a name on two nodes (a claim lost while Redis was away) shows the room held here.
    std::set<std::string> names;
    for (const auto& [serial, info] : out) names.insert(info.name);
    for (auto& r : cluster_->RemoteRooms(appKey))
      if (names.insert(r.info.name).second) out.emplace_back(r.serial, std::move(r.info));
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  }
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
