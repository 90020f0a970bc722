#pragma once
// The room service on UDP: an ENet host (channel 0 reliable ordered, channel 1 unreliable
// sequenced) that feeds one RoomServer. Any ENet client that speaks the protocol's messages
// can connect.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "server/rooms/PeerSink.hpp"
#include "server/rooms/RoomServer.hpp"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;

namespace server::rooms {

class EnetServerHost final : private PeerSink {
 public:
  // Binds host:port (port 0 picks a free one). Null with `error` set when the address is
  // taken or invalid.
  static std::unique_ptr<EnetServerHost> Start(const ServerConfig& config, const std::string& host, uint16_t port,
                                               ServerLog log, std::string& error);
  ~EnetServerHost() override;

  // Waits up to `timeoutMs` for traffic, handles what came, runs the server's periodic work and
  // sends what is queued.
  void Service(int timeoutMs);
  // Says goodbye to every peer and gives the goodbyes up to `graceMs` to leave.
  void Shutdown(const std::string& reason, int graceMs);

  uint16_t Port() const { return port_; }
  double Now() const;
  RoomServer& Server() { return *server_; }

 private:
  EnetServerHost(ENetHost* host, uint16_t port, const ServerConfig& config, ServerLog log);
  void Send(PeerId peer, protocol::rooms::Channel channel, std::span<const uint8_t> bytes) override;
  void Drop(PeerId peer, const std::string& reason) override;
  void ReapDropped();

  ENetHost* host_;
  uint16_t port_;
  std::chrono::steady_clock::time_point start_;
  std::unique_ptr<RoomServer> server_;
  std::unordered_map<PeerId, ENetPeer*> peers_;
  std::unordered_map<PeerId, double> dropped_;  // peers told to go, with the time to force them
  PeerId nextPeer_ = 1;
  uint32_t timeoutMs_;
};

}  // namespace server::rooms
