#include "server/rooms/EnetServerHost.hpp"

#include <enet/enet.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <thread>

#include "server/rooms/BatchedUdpSocket.hpp"

namespace server::rooms {

using protocol::rooms::Channel;

namespace {

void InitEnetOnce() {
  static std::once_flag once;
  std::call_once(once, [] { enet_initialize(); });
}

PeerId IdOf(const ENetPeer* peer) { return PeerId(reinterpret_cast<uintptr_t>(peer->data)); }

// Upper bound on events handled per Service call, so a flood cannot keep the periodic work out.
constexpr int kMaxEventsPerService = 20000;
// One socket read inside enet_host_service takes up to 256 datagrams; a read that produced this
// many events may have left more waiting.
constexpr int kFullRead = 128;
// ENet ends a socket read at the first connect or disconnect (and finds timeouts before reading at
// all), so under churn a read may take one datagram. The pass reads on after such an event, for
// at most this long, so that a storm of them is handled at the rate they come and the players'
// traffic behind them in the socket does not wait a pass per event.
constexpr double kMaxReadSeconds = 0.004;
// Messages are packed up to this many bytes a packet: one datagram at ENet's default MTU (1400)
// with room for its headers, so a batch is never fragmented. Larger messages go alone.
constexpr size_t kBatchBytes = 1200;
// How often the host walks its slots: to tell the directory how many are taken (new rooms go
// where their players can connect), and to hold what all peers keep in incomplete or unread
// packets to the host's share of limits.maxWaitingDataBytesTotal.
constexpr double kSlotReportSeconds = 0.02;
// A host nobody is on runs ENet's slot walk and the core's periodic work this often; else it
// sleeps until traffic comes.
constexpr double kIdlePassSeconds = 1.0;

}  // namespace

std::unique_ptr<EnetServerHost> EnetServerHost::Start(const ServerConfig& config, const std::string& host,
                                                      uint16_t port, ServerLog log, std::string& error,
                                                      std::shared_ptr<RoomDirectory> directory, size_t index) {
  InitEnetOnce();
  if (!directory) {
    directory = std::make_shared<RoomDirectory>(1, config);
    index = 0;
  }
  ENetAddress address{};
  if (enet_address_set_host_ip(&address, host.c_str()) != 0 && enet_address_set_host(&address, host.c_str()) != 0) {
    error = "cannot resolve listen address " + host;
    return nullptr;
  }
  address.port = port;
  // ENet walks every slot on each service call, so the host has as many as the player cap allows.
  size_t maxPeers = std::min<size_t>(config.limits.maxPeers, ENET_PROTOCOL_MAXIMUM_PEER_ID);
  ENetHost* h = enet_host_create(&address, maxPeers, protocol::rooms::kChannelCount, 0, 0);
  if (!h) {
    error = fmt::format("cannot listen on {}:{} (address in use or not available)", host, port);
    return nullptr;
  }
  // ENet refuses far larger packets itself, so a huge message never gets assembled; the core
  // disconnects anyone above its own limit.
  h->maximumPacketSize = std::max<size_t>(config.limits.maxMessageBytes * 4, 64 * 1024);
  // Reassembly and unread packets of one peer, and connections from one address.
  h->maximumWaitingData = std::max(config.limits.maxWaitingDataBytes, h->maximumPacketSize);
  h->duplicatePeers = std::min<size_t>(config.limits.maxPeersPerAddress, ENET_PROTOCOL_MAXIMUM_PEER_ID);
  // A batch window's traffic waits in the socket; room for a busy server's.
  enet_socket_set_option(h->socket, ENET_SOCKOPT_RCVBUF, 8 * 1024 * 1024);
  enet_socket_set_option(h->socket, ENET_SOCKOPT_SNDBUF, 8 * 1024 * 1024);
  ENetAddress bound{};
  enet_socket_get_address(h->socket, &bound);
  directory->SetPort(index, bound.port);
  return std::unique_ptr<EnetServerHost>(
      new EnetServerHost(h, bound.port, config, std::move(log), std::move(directory), index));
}

EnetServerHost::EnetServerHost(ENetHost* host, uint16_t port, const ServerConfig& config, ServerLog log,
                               std::shared_ptr<RoomDirectory> directory, size_t index)
    : host_(host),
      port_(port),
      directory_(directory),
      start_(directory->Epoch()),
      index_(index),
      waitingShare_(config.limits.maxWaitingDataBytesTotal / std::max<size_t>(directory->Hosts(), 1)),
      nextPeer_(PeerId(index + 1)),
      peerIdStep_(PeerId(directory->Hosts())),
      timeoutMs_(uint32_t(config.peerTimeoutSeconds * 1000)),
      batchSeconds_(config.batchSeconds) {
  socket_ = std::make_unique<BatchedUdpSocket>(host->socket);
  PeerSink& sink = *this;
  server_ = std::make_unique<RoomServer>(config, sink, std::move(log), std::move(directory), index);
}

EnetServerHost::~EnetServerHost() {
  server_.reset();
  std::vector<PeerId> ids;
  for (const auto& [id, out] : peers_) ids.push_back(id);
  for (PeerId id : ids) Forget(id);
  socket_.reset();  // flushed and let go before ENet closes the socket
  enet_host_destroy(host_);
}

void EnetServerHost::OnPacketFree(ENetPacket* packet) {
  auto* counter = static_cast<OutCounter*>(packet->userData);
  if (!counter) return;
  counter->bytes -= std::min(counter->bytes, packet->dataLength);
  if (counter->total) *counter->total -= std::min(*counter->total, packet->dataLength);
  if (--counter->refs == 0) delete counter;
}

// The host lets go of a peer's state; packets still in ENet's queues keep the counter alive.
void EnetServerHost::Forget(PeerId id) {
  auto it = peers_.find(id);
  if (it == peers_.end()) return;
  for (auto& batch : it->second.batch) batchedTotal_ -= std::min(batchedTotal_, batch.size());
  if (--it->second.counter->refs == 0) delete it->second.counter;
  directory_->RemoveConnection(it->second.address);
  peers_.erase(it);
}

double EnetServerHost::Now() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void EnetServerHost::Service(int timeoutMs) {
  ENetEvent event;
  // ENet is serviced without a wait of its own: it would not see datagrams already read into the
  // socket's batch. A host with nobody on it sleeps until traffic or a Wake comes, and walks its
  // slots and runs the core's periodic work only once a second.
  //
  // The batch window counts from the oldest datagram's arrival: traffic already waiting came after
  // the last read, traffic waited for comes now.
  double passStart = lastRead_;
  if (!socket_->Wait(0)) {
    const bool idle = peers_.empty() && dropped_.empty() && host_->connectedPeers == 0;
    const double now = Now();
    const int waitMs = idle ? std::max(timeoutMs, int(std::ceil((nextIdlePass_ - now) * 1000))) : timeoutMs;
    const bool ready = socket_->Wait(waitMs);
    if (idle && !ready && Now() < nextIdlePass_) return;
    passStart = Now();
  }
  nextIdlePass_ = Now() + kIdlePassSeconds;
  int r = Read(event);
  const double woken = Now();
  // Traffic has come: what else arrives within the batch window is read in one go, so that each
  // peer's messages of the window leave in one packet. Each enet_host_service call walks every
  // peer slot twice (its send loop) besides reading the socket, so a pass calls it as few times
  // as it can: once on waking, once after the window, and again only while reads come back full.
  bool gathered = r <= 0 || batchSeconds_ <= 0;
  int sinceRead = 0;     // events since the last socket read
  bool readCut = false;  // that read may have ended early
  for (int handled = 0; handled < kMaxEventsPerService; ++handled) {
    if (r <= 0) {
      if (gathered) break;
      gathered = true;
      const double rest = passStart + batchSeconds_ - Now();
      if (rest > 0) {
        socket_->Flush();
        std::this_thread::sleep_for(std::chrono::duration<double>(rest));
      }
      r = Read(event);
      sinceRead = 0;
      readCut = false;
      if (r <= 0) break;
    }
    ++sinceRead;
    readCut = readCut || event.type == ENET_EVENT_TYPE_CONNECT || event.type == ENET_EVENT_TYPE_DISCONNECT;
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT: {
        // ENet limits connections per address on this host; the directory across all hosts.
        if (!directory_->AddConnection(event.peer->address.host)) {
          event.peer->data = nullptr;
          enet_peer_disconnect_now(event.peer, 0);
          break;
        }
        PeerId id = nextPeer_;
        nextPeer_ += peerIdStep_;
        event.peer->data = reinterpret_cast<void*>(uintptr_t(id));
        enet_peer_timeout(event.peer, 0, timeoutMs_ / 2, timeoutMs_);
        // ENet's throttle drops unreliable packets when a round trip comes in slower than the
        // last; the batch window makes that common, and streams are already bounded by rate.
        enet_peer_throttle_configure(event.peer, ENET_PEER_PACKET_THROTTLE_INTERVAL,
                                     ENET_PEER_PACKET_THROTTLE_ACCELERATION, 0);
        PeerOut& out = peers_[id];
        out.peer = event.peer;
        out.counter = new OutCounter;
        out.counter->total = &queuedTotal_;
        out.address = event.peer->address.host;
        server_->PeerConnected(id, Now(), out.address);
        break;
      }
      case ENET_EVENT_TYPE_RECEIVE: {
        PeerId id = IdOf(event.peer);
        if (peers_.count(id)) {
          if (event.channelID >= protocol::rooms::kChannelCount) {
            server_->Receive(id, Channel::Reliable, {}, Now());  // counts as malformed and drops the peer
          } else {
            server_->Receive(id, Channel(event.channelID),
                             std::span<const uint8_t>(event.packet->data, event.packet->dataLength), Now());
          }
        }
        enet_packet_destroy(event.packet);
        break;
      }
      case ENET_EVENT_TYPE_DISCONNECT: {
        PeerId id = IdOf(event.peer);
        dropped_.erase(id);
        if (peers_.count(id)) {
          Forget(id);
          auto cause =
              event.data == protocol::rooms::kEnetGoodbyeData ? DisconnectCause::Closed : DisconnectCause::TimedOut;
          server_->PeerDisconnected(id, cause, Now());
        }
        event.peer->data = nullptr;
        break;
      }
      case ENET_EVENT_TYPE_NONE:
        break;
    }
    r = enet_host_check_events(host_, &event);
    // Past the window a steady stream would keep the pass reading and its sends waiting.
    const bool fullRead =
        gathered && sinceRead >= kFullRead && (batchSeconds_ <= 0 || Now() - passStart < 2 * batchSeconds_);
    if (r == 0 && (fullRead || (readCut && Now() - woken < batchSeconds_ + kMaxReadSeconds))) {
      r = Read(event);
      sinceRead = 0;
      readCut = false;
    }
  }
  server_->Tick(Now());
  ReportSlots();
  ReapDropped();
  PackPending();
  enet_host_flush(host_);
  socket_->Flush();
}

void EnetServerHost::Wake() { socket_->Wake(); }

// One enet_host_service: ENet's sends, a read of the socket, its timeouts.
int EnetServerHost::Read(ENetEvent& event) {
  lastRead_ = Now();
  return enet_host_service(host_, &event, 0);
}

// Every slot that is not free counts: connected, still connecting, or on its way out. Past the
// share of held packets, the peers holding the most are cut off.
void EnetServerHost::ReportSlots() {
  const double now = Now();
  if (now - slotsReportedAt_ < kSlotReportSeconds) return;
  slotsReportedAt_ = now;
  size_t taken = 0, waiting = 0;
  for (size_t i = 0; i < host_->peerCount; ++i) {
    const ENetPeer& p = host_->peers[i];
    taken += p.state != ENET_PEER_STATE_DISCONNECTED;
    waiting += p.totalWaitingData;
  }
  directory_->SetSlots(index_, taken, host_->peerCount);
  if (waiting <= waitingShare_) return;
  std::vector<ENetPeer*> holders;
  for (size_t i = 0; i < host_->peerCount; ++i)
    if (host_->peers[i].totalWaitingData > 0) holders.push_back(&host_->peers[i]);
  std::sort(holders.begin(), holders.end(),
            [](const ENetPeer* a, const ENetPeer* b) { return a->totalWaitingData > b->totalWaitingData; });
  for (ENetPeer* p : holders) {
    if (waiting <= waitingShare_) break;
    waiting -= p->totalWaitingData;
    const PeerId id = IdOf(p);
    if (peers_.count(id)) {
      Forget(id);
      dropped_.erase(id);
      server_->PeerDisconnected(id, DisconnectCause::Closed, now);
    }
    p->data = nullptr;
    enet_peer_disconnect_now(p, 0);
  }
}

// One ENet packet of whole messages for one peer, counted against its budget.
void EnetServerHost::Pack(PeerOut& out, uint8_t channel, std::span<const uint8_t> bytes) {
  if (bytes.empty()) return;
  uint32_t flags =
      channel == uint8_t(Channel::Reliable) ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT;
  ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), flags);
  if (!packet) return;
  packet->userData = out.counter;
  packet->freeCallback = &EnetServerHost::OnPacketFree;
  out.counter->bytes += bytes.size();
  queuedTotal_ += bytes.size();
  ++out.counter->refs;
  // ENet applies the host's packet limit to sends as well; it is there to bound what peers
  // send us, while a join snapshot of a busy room may legitimately be larger.
  const size_t inboundLimit = host_->maximumPacketSize;
  host_->maximumPacketSize = std::max(inboundLimit, bytes.size());
  const int sent = enet_peer_send(out.peer, channel, packet);
  host_->maximumPacketSize = inboundLimit;
  if (sent != 0) enet_packet_destroy(packet);
}

void EnetServerHost::PackBatch(PeerOut& out, uint8_t channel) {
  auto& batch = out.batch[channel];
  Pack(out, channel, batch);
  batchedTotal_ -= std::min(batchedTotal_, batch.size());
  batch.clear();
}

// Nothing queued for it goes out: a goodbye without ENet's acknowledgement, and its packets freed.
void EnetServerHost::CutOff(PeerId peer, const std::string&) {
  auto it = peers_.find(peer);
  if (it == peers_.end()) return;
  ENetPeer* p = it->second.peer;
  dropped_.erase(peer);
  Forget(peer);
  p->data = nullptr;
  enet_peer_disconnect_now(p, 0);
}

size_t EnetServerHost::Send(PeerId peer, Channel channel, std::span<const uint8_t> bytes) {
  auto it = peers_.find(peer);
  if (it == peers_.end()) return 0;
  PeerOut& out = it->second;
  auto& batch = out.batch[uint8_t(channel)];
  if (batch.size() + bytes.size() > kBatchBytes) PackBatch(out, uint8_t(channel));
  if (bytes.size() > kBatchBytes) {
    Pack(out, uint8_t(channel), bytes);
  } else {
    batch.insert(batch.end(), bytes.begin(), bytes.end());
    batchedTotal_ += bytes.size();
    if (!out.pending) {
      out.pending = true;
      pending_.push_back(peer);
    }
  }
  return out.counter->bytes + out.batch[0].size() + out.batch[1].size();
}

size_t EnetServerHost::QueuedBytes(PeerId peer) const {
  auto it = peers_.find(peer);
  if (it == peers_.end()) return 0;
  return it->second.counter->bytes + it->second.batch[0].size() + it->second.batch[1].size();
}

void EnetServerHost::PackPending() {
  for (PeerId id : pending_) {
    auto it = peers_.find(id);
    if (it == peers_.end()) continue;
    PeerOut& out = it->second;
    for (uint8_t ch = 0; ch < protocol::rooms::kChannelCount; ++ch) PackBatch(out, ch);
    out.pending = false;
  }
  pending_.clear();
}

void EnetServerHost::Drop(PeerId peer, const std::string&) {
  auto it = peers_.find(peer);
  if (it == peers_.end()) return;
  // The goodbye message goes out with what was batched before it.
  PeerOut& out = it->second;
  for (uint8_t ch = 0; ch < protocol::rooms::kChannelCount; ++ch) PackBatch(out, ch);
  enet_peer_disconnect_later(out.peer, 0);
  dropped_[peer] = Now() + 2.0;
  // Still listed in peers_ so that the goodbye message goes out; the core has forgotten it and
  // ignores whatever else arrives from it.
}

// A dropped peer that does not finish the goodbye in time is cut off.
void EnetServerHost::ReapDropped() {
  double now = Now();
  for (auto it = dropped_.begin(); it != dropped_.end();) {
    if (now >= it->second) {
      auto p = peers_.find(it->first);
      if (p != peers_.end()) {
        ENetPeer* peer = p->second.peer;
        Forget(it->first);
        peer->data = nullptr;
        enet_peer_reset(peer);
      }
      it = dropped_.erase(it);
    } else {
      ++it;
    }
  }
}

void EnetServerHost::Shutdown(const std::string& reason, int graceMs) {
  server_->DisconnectAll(reason);
  PackPending();
  enet_host_flush(host_);
  socket_->Flush();
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
  while (!peers_.empty() && std::chrono::steady_clock::now() < end) Service(10);
  const BatchedUdpSocket::Counters& c = socket_->counters();
  if (socket_->batching())
    server_->Log().Info(
        fmt::format("socket: {} datagrams in by {} reads, {} out by {} writes; dropped {} empty or oversized, {} "
                    "refused by the kernel",
                    c.received, c.receiveCalls, c.sent, c.sendCalls, c.dropped, c.sendFailures));
  else
    server_->Log().Info("socket: not batched (libenet does not call this program's socket functions)");
}

}  // namespace server::rooms
