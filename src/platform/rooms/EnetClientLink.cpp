/*
 * Runs one ENet connection as a state machine driven by the caller: Connect opens a host and
 * starts the handshake, Poll services the socket, and Disconnect begins the close. Send gathers
 * bytes in one batch per channel, and Pack turns a batch into an ENet packet. A made connection,
 * received data, a failed Connect and the end of a connection all reach the caller through
 * events_, so Poll must keep being called, also while a graceful close is under way.
 */
#include "platform/rooms/EnetClientLink.hpp"

#include <enet/enet.h>

#include <chrono>
#include <cstdlib>
#include <mutex>

#include "protocol/rooms/Messages.hpp"

namespace platform {

namespace pr = protocol::rooms;

namespace {

// One datagram at ENet's default MTU with room for its headers; larger messages go alone.
constexpr size_t kBatchBytes = 1200;

double SteadyNow() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The ENet library is set up once per process and torn down at exit.
bool EnsureEnet() {
  // A failed start is remembered too: later calls return false without trying again.
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] {
    ok = enet_initialize() == 0;
    if (ok) std::atexit(enet_deinitialize);
  });
  return ok;
}

}  // namespace

EnetClientLink::EnetClientLink(std::string host, uint16_t port, EnetLinkOptions options)
    : host_(std::move(host)), port_(port), options_(options) {}

// Ends in CloseHost rather than Close, since no one can poll an event from an object being
// destroyed.
EnetClientLink::~EnetClientLink() {
  if (peer_ && state_ != pr::LinkState::Disconnected) {
    // Best effort: tell the server now rather than letting it time us out.
    for (uint8_t ch = 0; ch < pr::kChannelCount; ++ch) Pack(ch);
    enet_peer_disconnect_now(peer_, pr::kEnetGoodbyeData);
    enet_host_flush(enetHost_);
  }
  CloseHost();
}

// Destroying the host frees its peers as well, so peer_ must be nulled with it. Clearing the
// batches keeps unsent bytes out of a later connection.
void EnetClientLink::CloseHost() {
  for (auto& b : batch_) b.clear();
  if (enetHost_) enet_host_destroy(enetHost_);
  enetHost_ = nullptr;
  peer_ = nullptr;
}

void EnetClientLink::Close(const std::string& reason) {
  CloseHost();
  state_ = pr::LinkState::Disconnected;
  pr::LinkEvent ev;
  ev.kind = pr::LinkEvent::Kind::Disconnected;
  ev.reason = reason;
  events_.push_back(std::move(ev));
}

void EnetClientLink::Connect() {
  if (state_ != pr::LinkState::Disconnected) return;
  // Events of the previous connection that were not polled yet are dropped, so they can't be taken
  // for news of this one.
  events_.clear();
  if (!EnsureEnet()) return Close("the network library could not start");
  ENetAddress address{};
  if (enet_address_set_host(&address, host_.c_str()) != 0) return Close("unknown host " + host_);
  address.port = port_;
  enetHost_ = enet_host_create(nullptr, 1, pr::kChannelCount, 0, 0);
  if (!enetHost_) return Close("could not open a UDP socket");
  // What the server may make this client assemble: its largest message, not ENet's 32 MB.
  enetHost_->maximumPacketSize = pr::kMaxServerMessageBytes;
  enetHost_->maximumWaitingData = 2 * pr::kMaxServerMessageBytes;
  peer_ = enet_host_connect(enetHost_, &address, pr::kChannelCount, 0);
  if (!peer_) return Close("could not start a connection");
  // With equal minimum and maximum, the timeout doesn't depend on how many resends have failed;
  // the 0 keeps ENet's default limit.
  enet_peer_timeout(peer_, 0, options_.peerTimeoutMs, options_.peerTimeoutMs);
  state_ = pr::LinkState::Connecting;
  deadline_ = SteadyNow() + options_.connectTimeout;
}

bool EnetClientLink::Retarget(const std::string& host, uint16_t port) {
  if (state_ != pr::LinkState::Disconnected || port == 0) return false;
  if (!host.empty()) host_ = host;
  port_ = port;
  return true;
}

// ENet copies the batch into the packet, so the batch can be cleared at once and keeps its
// capacity.
void EnetClientLink::Pack(uint8_t channel) {
  auto& batch = batch_[channel];
  if (batch.empty() || !peer_) return batch.clear();
  const bool reliable = channel == uint8_t(pr::Channel::Reliable);
  ENetPacket* packet = enet_packet_create(batch.data(), batch.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
  batch.clear();
  if (!packet) return;
  // ENet owns the packet only when the send succeeds; after a failure it must be destroyed here.
  if (enet_peer_send(peer_, channel, packet) != 0) enet_packet_destroy(packet);
}

void EnetClientLink::Send(pr::Channel channel, std::span<const uint8_t> bytes) {
  if (state_ != pr::LinkState::Connected || !peer_) return;
  auto& batch = batch_[uint8_t(channel)];
  // With 1000 bytes waiting, a 300-byte message would make 1300, so the 1000 go out first and the
  // 300 start a new batch. A 1500-byte message is packed by the second check as soon as it is
  // added.
  if (batch.size() + bytes.size() > kBatchBytes) Pack(uint8_t(channel));
  batch.insert(batch.end(), bytes.begin(), bytes.end());
  if (batch.size() > kBatchBytes) Pack(uint8_t(channel));
}

void EnetClientLink::Service() {
  if (!enetHost_) return;
  for (uint8_t ch = 0; ch < pr::kChannelCount; ++ch) Pack(ch);
  ENetEvent ev;
  // enet_host_service also sends what Send queued.
  while (enetHost_ && enet_host_service(enetHost_, &ev, 0) > 0) {
    switch (ev.type) {
      case ENET_EVENT_TYPE_CONNECT:
        if (state_ == pr::LinkState::Connecting) {
          state_ = pr::LinkState::Connected;
          events_.push_back(pr::LinkEvent{pr::LinkEvent::Kind::Connected, pr::Channel::Reliable, {}, {}});
        }
        break;
      case ENET_EVENT_TYPE_RECEIVE: {
        pr::LinkEvent e;
        e.kind = pr::LinkEvent::Kind::Received;
        e.channel = ev.channelID == 0 ? pr::Channel::Reliable : pr::Channel::Unreliable;
        if (!spareBytes_.empty()) {
          e.bytes = std::move(spareBytes_.back());
          spareBytes_.pop_back();
        }
        e.bytes.assign(ev.packet->data, ev.packet->data + ev.packet->dataLength);
        enet_packet_destroy(ev.packet);
        // Data that arrives while disconnecting is discarded.
        if (state_ == pr::LinkState::Connected) events_.push_back(std::move(e));
        break;
      }
      case ENET_EVENT_TYPE_DISCONNECT: {
        // Both flags are read before Close, which overwrites state_.
        const bool asked = state_ == pr::LinkState::Disconnecting;
        const bool connecting = state_ == pr::LinkState::Connecting;
        // Close destroys the host, so the loop must not go on after this.
        peer_ = nullptr;
        Close(asked        ? "disconnected by the client"
              : connecting ? "could not reach the room service at " + host_ + ":" + std::to_string(port_)
                           : "connection to the room service lost");
        return;
      }
      case ENET_EVENT_TYPE_NONE:
        break;
    }
  }
  // Checked after the events are drained, so an answer already waiting at the socket wins over an
  // expired deadline.
  if ((state_ == pr::LinkState::Connecting || state_ == pr::LinkState::Disconnecting) && SteadyNow() > deadline_) {
    const bool connecting = state_ == pr::LinkState::Connecting;
    if (peer_) enet_peer_reset(peer_);
    Close(connecting ? "no answer from the room service at " + host_ + ":" + std::to_string(port_)
                     : "disconnected by the client");
  }
}

bool EnetClientLink::Poll(pr::LinkEvent& out) {
  // Waiting events are handed out without touching the socket, unless a batch still has to be
  // sent.
  if (events_.empty() || !batch_[0].empty() || !batch_[1].empty()) Service();
  if (events_.empty()) return false;
  pr::LinkEvent& next = events_.front();
  out.kind = next.kind;
  out.channel = next.channel;
  out.reason = std::move(next.reason);
  // The caller's buffer of the last packet comes back for the next ones.
  out.bytes.swap(next.bytes);
  // After the swap, next.bytes is the caller's old buffer; beyond kMaxSpareBuffers it is freed
  // with the event.
  if (next.bytes.capacity() > 0 && spareBytes_.size() < kMaxSpareBuffers) spareBytes_.push_back(std::move(next.bytes));
  events_.pop_front();
  return true;
}

void EnetClientLink::Disconnect() {
  if (state_ == pr::LinkState::Disconnected || state_ == pr::LinkState::Disconnecting) return;
  // Before the handshake is done there is nothing to deliver, so the peer is dropped without
  // waiting and the event is queued at once.
  if (state_ == pr::LinkState::Connecting || !peer_) {
    if (peer_) enet_peer_reset(peer_);
    return Close("disconnected by the client");
  }
  // Queued reliable messages still go out before the close.
  for (uint8_t ch = 0; ch < pr::kChannelCount; ++ch) Pack(ch);
  // ENet holds the disconnect back until the queued packets are sent; Service finishes the close
  // on its event or at the deadline.
  enet_peer_disconnect_later(peer_, pr::kEnetGoodbyeData);
  state_ = pr::LinkState::Disconnecting;
  deadline_ = SteadyNow() + options_.disconnectTimeout;
}

}  // namespace platform
