#include "server/rooms/EnetServerHost.hpp"

#include <enet/enet.h>
#include <fmt/format.h>

#include <algorithm>
#include <mutex>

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

}  // namespace

std::unique_ptr<EnetServerHost> EnetServerHost::Start(const ServerConfig& config, const std::string& host,
                                                      uint16_t port, ServerLog log, std::string& error) {
  InitEnetOnce();
  ENetAddress address{};
  if (enet_address_set_host_ip(&address, host.c_str()) != 0 && enet_address_set_host(&address, host.c_str()) != 0) {
    error = "cannot resolve listen address " + host;
    return nullptr;
  }
  address.port = port;
  size_t maxPeers = std::min<size_t>(config.limits.maxPeers, ENET_PROTOCOL_MAXIMUM_PEER_ID);
  ENetHost* h = enet_host_create(&address, maxPeers, protocol::rooms::kChannelCount, 0, 0);
  if (!h) {
    error = fmt::format("cannot listen on {}:{} (address in use or not available)", host, port);
    return nullptr;
  }
  // ENet refuses far larger packets itself, so a huge message never gets assembled; the core
  // disconnects anyone above its own limit.
  h->maximumPacketSize = std::max<size_t>(config.limits.maxMessageBytes * 4, 64 * 1024);
  ENetAddress bound{};
  enet_socket_get_address(h->socket, &bound);
  return std::unique_ptr<EnetServerHost>(new EnetServerHost(h, bound.port, config, std::move(log)));
}

EnetServerHost::EnetServerHost(ENetHost* host, uint16_t port, const ServerConfig& config, ServerLog log)
    : host_(host),
      port_(port),
      start_(std::chrono::steady_clock::now()),
      timeoutMs_(uint32_t(config.peerTimeoutSeconds * 1000)) {
  PeerSink& sink = *this;
  server_ = std::make_unique<RoomServer>(config, sink, std::move(log));
}

EnetServerHost::~EnetServerHost() {
  server_.reset();
  enet_host_destroy(host_);
}

double EnetServerHost::Now() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void EnetServerHost::Service(int timeoutMs) {
  ENetEvent event;
  int r = enet_host_service(host_, &event, timeoutMs > 0 ? uint32_t(timeoutMs) : 0);
  for (int handled = 0; r > 0 && handled < kMaxEventsPerService; ++handled) {
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT: {
        PeerId id = nextPeer_++;
        event.peer->data = reinterpret_cast<void*>(uintptr_t(id));
        enet_peer_timeout(event.peer, 0, timeoutMs_ / 2, timeoutMs_);
        peers_[id] = event.peer;
        server_->PeerConnected(id, Now());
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
        if (peers_.erase(id)) {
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
    if (r == 0) r = enet_host_service(host_, &event, 0);
  }
  server_->Tick(Now());
  ReapDropped();
  enet_host_flush(host_);
}

void EnetServerHost::Send(PeerId peer, Channel channel, std::span<const uint8_t> bytes) {
  auto it = peers_.find(peer);
  if (it == peers_.end()) return;
  uint32_t flags = channel == Channel::Reliable ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT;
  ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), flags);
  if (!packet) return;
  // ENet applies the host's packet limit to sends as well; it is there to bound what peers
  // send us, while a join snapshot of a busy room may legitimately be larger.
  const size_t inboundLimit = host_->maximumPacketSize;
  host_->maximumPacketSize = std::max(inboundLimit, bytes.size());
  const int sent = enet_peer_send(it->second, uint8_t(channel), packet);
  host_->maximumPacketSize = inboundLimit;
  if (sent != 0) enet_packet_destroy(packet);
}

void EnetServerHost::Drop(PeerId peer, const std::string&) {
  auto it = peers_.find(peer);
  if (it == peers_.end()) return;
  enet_peer_disconnect_later(it->second, 0);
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
        p->second->data = nullptr;
        enet_peer_reset(p->second);
        peers_.erase(p);
      }
      it = dropped_.erase(it);
    } else {
      ++it;
    }
  }
}

void EnetServerHost::Shutdown(const std::string& reason, int graceMs) {
  server_->DisconnectAll(reason);
  enet_host_flush(host_);
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
  while (!peers_.empty() && std::chrono::steady_clock::now() < end) Service(10);
}

}  // namespace server::rooms
