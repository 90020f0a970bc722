// The room server's public face: it takes the transport's events with the server time and hands
// them to its Impl (RoomServerImpl.hpp), whose work lives in one file per concern.
#include "server/rooms/RoomServer.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "server/rooms/RoomServerImpl.hpp"

namespace server::rooms {

using namespace protocol::rooms;

void RoomServer::Impl::Tally::Add(const std::string& kind) {
  ++total;
  ++byKind[kind];
}

// Prints the total and then the kinds in brackets: three adds, two of them "Connect" and one
// "Leave", read "3 (Connect 2, Leave 1)". With nothing added it is a bare "0".
std::string RoomServer::Impl::Tally::Text() const {
  std::string s = std::to_string(total);
  if (byKind.empty()) return s;
  s += " (";
  bool first = true;
  for (const auto& [k, n] : byKind) {
    s += fmt::format("{}{} {}", first ? "" : ", ", k, n);
    first = false;
  }
  return s + ")";
}

// `c` is moved into the member first, so everything after that, `peerLimits` included, must read
// `config` and not the parameter.
RoomServer::Impl::Impl(ServerConfig c, PeerSink& s, ServerLog l, std::shared_ptr<RoomDirectory> d, size_t h)
    : config(std::move(c)), sink(s), log(std::move(l)), directory(std::move(d)), host(h), peerLimits(config.limits) {
  // Without a shared directory the server makes one for a single host and takes number 0 in it,
  // whatever `h` was.
  if (!directory) {
    directory = std::make_shared<RoomDirectory>(1, config);
    host = 0;
  }
  const auto& lim = config.limits;
  decodeLimits.maxMessageBytes = lim.maxMessageBytes;
  // The decoder has one string limit for values, names and keys alike, so it takes the largest of
  // the three. The tighter bound for each use is applied later by ValueOk, NameOk and TableOk.
  decodeLimits.maxStringBytes = std::max({lim.maxStringBytes, lim.maxNameBytes, lim.maxKeyBytes});
  decodeLimits.maxTableEntries = lim.maxPropertiesPerTable;
  decodeLimits.maxListEntries = std::max(lim.maxListEntries, lim.maxPropertiesPerTable);
  decodeLimits.maxRoomListEntries = lim.maxListEntries;
  // Each host gets an equal part of the total queue budget: 64 MB over 4 hosts is 16 MB each. The
  // max keeps a host count of 0 from dividing by zero.
  queueShare = config.limits.maxQueuedBytesTotal / std::max<size_t>(directory->Hosts(), 1);
  apps.insert(config.appIds.begin(), config.appIds.end());
  sharedKeys.insert(config.sharedRoomKeys.begin(), config.sharedRoomKeys.end());
}

RoomServer::RoomServer(ServerConfig config, PeerSink& sink, ServerLog log, std::shared_ptr<RoomDirectory> directory,
                       size_t host)
    : impl_(std::make_unique<Impl>(std::move(config), sink, std::move(log), std::move(directory), host)) {}

RoomServer::~RoomServer() = default;

void RoomServer::PeerConnected(PeerId peer, double now, uint32_t address) {
  impl_->now = std::max(impl_->now, now);
  // Peer 0 is never stored, and a number already known keeps its record, so a repeated event can't
  // reset a live peer.
  if (peer == 0 || impl_->peers.count(peer)) return;
  Impl::Peer p;
  p.id = peer;
  p.address = address;
  p.window.start = impl_->now;
  p.budgets = RelayBudgets(&impl_->config.rights);
  impl_->peers.emplace(peer, std::move(p));
  // With one timeout for all and a clock that never falls, deadlines are appended in ascending
  // order.
  impl_->handshakes.emplace_back(impl_->now + impl_->config.connectTimeoutSeconds, peer);
}

void RoomServer::PeerDisconnected(PeerId peer, DisconnectCause cause, double now) {
  impl_->now = std::max(impl_->now, now);
  auto it = impl_->peers.find(peer);
  if (it == impl_->peers.end()) return;
  // Must come before the erase: the room's member record points at this Peer.
  impl_->Forget(it->second, cause == DisconnectCause::TimedOut);
  if (cause == DisconnectCause::TimedOut)
    impl_->PeerLog(&it->second, LogLevel::Info, fmt::format("peer {} timed out", peer));
  impl_->peers.erase(it);
  impl_->staleLists.erase(peer);
  impl_->DropSlow();
}

void RoomServer::Receive(PeerId peer, Channel channel, std::span<const uint8_t> bytes, double now) {
  impl_->now = std::max(impl_->now, now);
  impl_->Receive(peer, channel, bytes);
  impl_->DropSlow();
}

void RoomServer::Tick(double now) { impl_->Tick(now); }

void RoomServer::DisconnectAll(const std::string& reason) {
  // The numbers are copied because the loop erases from `peers`, and sorted so that peers go in a
  // fixed order.
  std::vector<PeerId> ids;
  for (const auto& [id, p] : impl_->peers) ids.push_back(id);
  std::sort(ids.begin(), ids.end());
  for (PeerId id : ids) {
    auto it = impl_->peers.find(id);
    if (it == impl_->peers.end()) continue;
    // The reason goes out while the peer is still known; Forget then reports the leave to those
    // who remain.
    impl_->SendTo(it->second, Disconnected{reason});
    impl_->Forget(it->second, false);
    impl_->peers.erase(it);
    impl_->sink.Drop(id, reason);
  }
  // The pending work left here names peers that no longer exist.
  impl_->slowPeers.clear();
  impl_->releasing = 0;
  impl_->staleLists.clear();
}

ServerStats RoomServer::Stats() const {
  // Counters are copied as they stand; the three sizes are read from the live tables at the time
  // of the call.
  ServerStats s = impl_->stats;
  s.peers = impl_->peers.size();
  s.rooms = impl_->rooms.size();
  s.lobbies = impl_->lobbies.size();
  return s;
}

std::vector<RoomSnapshot> RoomServer::Rooms() const {
  std::vector<const Impl::Room*> list;
  for (const auto& [key, r] : impl_->rooms) list.push_back(r.get());
  // Sorting by serial makes the result independent of the order in which `rooms` is keyed.
  std::sort(list.begin(), list.end(), [](const Impl::Room* a, const Impl::Room* b) { return a->serial < b->serial; });
  std::vector<RoomSnapshot> out;
  for (const Impl::Room* r : list) {
    RoomSnapshot s{r->appId, r->gameVersion, r->name, r->master, {}, r->properties, r->cache.size()};
    for (const auto& [a, m] : r->members) s.players.push_back(PlayerInfo{a, m.nickname, m.properties});
    out.push_back(std::move(s));
  }
  return out;
}

const ServerConfig& RoomServer::config() const { return impl_->config; }
const ServerLog& RoomServer::Log() const { return impl_->log; }

}  // namespace server::rooms
