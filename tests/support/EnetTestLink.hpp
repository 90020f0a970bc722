/*
 * Adapts one ENet host with a single peer to the ClientLink interface, without a thread of its
 * own. Connecting only starts the handshake; Poll services the host, turns what ENet reports into
 * queued events and hands them out one at a time, so nothing arrives and the state does not reach
 * Connected unless the owner keeps polling. Sends made before then are dropped.
 */
#pragma once
// A plain ENet client link for end-to-end tests and the load benchmark.
#include <enet/enet.h>

#include <deque>
#include <mutex>
#include <string>

#include "protocol/rooms/Link.hpp"

namespace rooms_test {

class EnetTestLink final : public protocol::rooms::ClientLink {
 public:
  // `localHost` binds the client's own address (empty: any).
  EnetTestLink(std::string host, uint16_t port, std::string localHost = {})
      : hostName_(std::move(host)), port_(port), localHost_(std::move(localHost)) {
    static std::once_flag once;
    // ENet's set-up is process-wide, so many links share one call.
    std::call_once(once, [] { enet_initialize(); });
  }
  ~EnetTestLink() override { Close(); }

  void Connect() override {
    if (state_ != protocol::rooms::LinkState::Disconnected) return;
    // A failed attempt can leave a host behind while the state is still Disconnected; it is
    // released here before a new one is made.
    Close();
    ENetAddress local{};
    if (!localHost_.empty()) enet_address_set_host_ip(&local, localHost_.c_str());
    host_ = enet_host_create(localHost_.empty() ? nullptr : &local, 1, protocol::rooms::kChannelCount, 0, 0);
    ENetAddress address{};
    enet_address_set_host_ip(&address, hostName_.c_str());
    address.port = port_;
    peer_ = host_ ? enet_host_connect(host_, &address, protocol::rooms::kChannelCount, 0) : nullptr;
    if (!peer_) {
      // Failure is reported as an event, so callers learn of it through Poll like any other
      // disconnect.
      events_.push_back({protocol::rooms::LinkEvent::Kind::Disconnected, {}, {}, "cannot create ENet host"});
      return;
    }
    state_ = protocol::rooms::LinkState::Connecting;
  }

  void Send(protocol::rooms::Channel channel, std::span<const uint8_t> bytes) override {
    if (state_ != protocol::rooms::LinkState::Connected) return;
    // The fragment flag keeps a large unreliable message unreliable; without it ENet would send
    // the fragments reliably.
    uint32_t flags = channel == protocol::rooms::Channel::Reliable ? ENET_PACKET_FLAG_RELIABLE
                                                                   : ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT;
    ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(), flags);
    // ENet takes over the packet only when the send succeeds; otherwise it still belongs to this
    // code.
    if (enet_peer_send(peer_, uint8_t(channel), p) != 0) enet_packet_destroy(p);
  }

  bool Poll(protocol::rooms::LinkEvent& out) override {
    Service();
    if (events_.empty()) return false;
    out = std::move(events_.front());
    events_.pop_front();
    return true;
  }

  void Disconnect() override {
    if (state_ != protocol::rooms::LinkState::Connected && state_ != protocol::rooms::LinkState::Connecting) return;
    // Only queues the goodbye. The host must stay serviced until ENet reports the disconnect,
    // which then frees it.
    enet_peer_disconnect(peer_, protocol::rooms::kEnetGoodbyeData);
    state_ = protocol::rooms::LinkState::Disconnecting;
  }

  protocol::rooms::LinkState State() const override { return state_; }

  // Sends what is queued without waiting for anything.
  void Flush() {
    if (host_) enet_host_flush(host_);
  }

 private:
  void Service() {
    if (!host_) return;
    ENetEvent e;
    while (host_ && enet_host_service(host_, &e, 0) > 0) {
      using K = protocol::rooms::LinkEvent::Kind;
      switch (e.type) {
        case ENET_EVENT_TYPE_CONNECT:
          state_ = protocol::rooms::LinkState::Connected;
          events_.push_back({K::Connected, {}, {}, {}});
          break;
        case ENET_EVENT_TYPE_RECEIVE:
          // The bytes are copied because the packet is destroyed right after.
          events_.push_back({K::Received,
                             protocol::rooms::Channel(e.channelID),
                             std::vector<uint8_t>(e.packet->data, e.packet->data + e.packet->dataLength),
                             {}});
          enet_packet_destroy(e.packet);
          break;
        case ENET_EVENT_TYPE_DISCONNECT:
          state_ = protocol::rooms::LinkState::Disconnected;
          events_.push_back({K::Disconnected, {}, {}, "disconnected"});
          peer_ = nullptr;
          enet_host_destroy(host_);
          host_ = nullptr;
          // The host is gone, so servicing must stop here; events already queued can still be
          // polled.
          return;
        case ENET_EVENT_TYPE_NONE:
          break;
      }
    }
  }
  void Close() {
    if (host_) {
      // Sends the goodbye at once and expects no answer, which suits a host about to be destroyed.
      // It must come first, as the peer's memory belongs to the host.
      if (peer_) enet_peer_disconnect_now(peer_, protocol::rooms::kEnetGoodbyeData);
      enet_host_destroy(host_);
    }
    host_ = nullptr;
    peer_ = nullptr;
  }

  std::string hostName_;
  uint16_t port_;
  std::string localHost_;
  ENetHost* host_ = nullptr;
  ENetPeer* peer_ = nullptr;
  protocol::rooms::LinkState state_ = protocol::rooms::LinkState::Disconnected;
  std::deque<protocol::rooms::LinkEvent> events_;
};

}  // namespace rooms_test
