#pragma once
// The client end of a room-service connection over ENet (UDP): channel 0 reliable and ordered,
// channel 1 unreliable and sequenced. Serviced on the caller's thread by Poll; nothing runs in
// the background. Messages sent between two services are packed into as few packets as the MTU
// allows.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/FifoQueue.hpp"
#include "protocol/rooms/Link.hpp"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;

namespace platform {

struct EnetLinkOptions {
  double connectTimeout = 5.0;     // seconds to reach the server before giving up
  double disconnectTimeout = 2.0;  // seconds to wait for a graceful close before dropping
  uint32_t peerTimeoutMs = 10000;  // silence after which ENet declares the server gone
};

class EnetClientLink final : public protocol::rooms::ClientLink {
 public:
  EnetClientLink(std::string host, uint16_t port, EnetLinkOptions options = {});
  ~EnetClientLink() override;
  EnetClientLink(const EnetClientLink&) = delete;
  EnetClientLink& operator=(const EnetClientLink&) = delete;

  void Connect() override;
  void Send(protocol::rooms::Channel channel, std::span<const uint8_t> bytes) override;
  bool Poll(protocol::rooms::LinkEvent& out) override;
  void Disconnect() override;
  protocol::rooms::LinkState State() const override { return state_; }
  bool Retarget(const std::string& host, uint16_t port) override;

 private:
  void Service();
  void Pack(uint8_t channel);
  void Close(const std::string& reason);
  void CloseHost();

  std::string host_;
  uint16_t port_;
  EnetLinkOptions options_;
  ENetHost* enetHost_ = nullptr;
  ENetPeer* peer_ = nullptr;
  protocol::rooms::LinkState state_ = protocol::rooms::LinkState::Disconnected;
  double deadline_ = 0;  // for Connecting and Disconnecting, on the steady clock
  engine::FifoQueue<protocol::rooms::LinkEvent> events_;
  // Buffers of packets already handed out, refilled by the next packets received: a steady
  // stream of packets allocates none.
  std::vector<std::vector<uint8_t>> spareBytes_;
  static constexpr size_t kMaxSpareBuffers = 16;
  std::vector<uint8_t> batch_[protocol::rooms::kChannelCount];
};

}  // namespace platform
