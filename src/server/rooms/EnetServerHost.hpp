#pragma once
// The room service on UDP: an ENet host (channel 0 reliable ordered, channel 1 unreliable
// sequenced) that feeds one RoomServer. Any ENet client that speaks the protocol's messages
// can connect. What the core sends to a peer during one service pass is packed into as few
// ENet packets as the MTU allows; every packet's bytes count against the peer's outgoing budget
// until ENet has sent (unreliable) or seen acknowledged (reliable) it. A service of several hosts
// runs one of these per host, each on its own thread, sharing one RoomDirectory.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/rooms/PeerSink.hpp"
#include "server/rooms/RoomServer.hpp"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;
typedef struct _ENetPacket ENetPacket;
typedef struct _ENetEvent ENetEvent;

namespace server::rooms {

class BatchedUdpSocket;

class EnetServerHost final : private PeerSink {
 public:
  // Binds host:port (port 0 picks a free one). Null with `error` set when the address is
  // taken or invalid. `index` is this host's number in the directory (which learns its port).
  static std::unique_ptr<EnetServerHost> Start(const ServerConfig& config, const std::string& host, uint16_t port,
                                               ServerLog log, std::string& error,
                                               std::shared_ptr<RoomDirectory> directory = {}, size_t index = 0);
  ~EnetServerHost() override;

  // Waits up to `timeoutMs` for traffic, handles what came, runs the server's periodic work and
  // sends what is queued. A host nobody is connected to waits up to a second (or until Wake).
  void Service(int timeoutMs);
  // Ends the wait of a Service call early; safe from any thread.
  void Wake();
  // Says goodbye to every peer and gives the goodbyes up to `graceMs` to leave.
  void Shutdown(const std::string& reason, int graceMs);

  uint16_t Port() const { return port_; }
  double Now() const;
  RoomServer& Server() { return *server_; }

 private:
  EnetServerHost(ENetHost* host, uint16_t port, const ServerConfig& config, ServerLog log,
                 std::shared_ptr<RoomDirectory> directory, size_t index);
  // Bytes of one peer's live ENet packets; shared by the host and each packet (freed with the last).
  struct OutCounter {
    size_t bytes = 0;
    uint32_t refs = 1;
    size_t* total = nullptr;  // the host's queuedTotal_
  };
  struct PeerOut {
    ENetPeer* peer = nullptr;
    OutCounter* counter = nullptr;
    uint32_t address = 0;                                        // counted in the directory's connections per address
    std::vector<uint8_t> batch[protocol::rooms::kChannelCount];  // this pass's messages, not yet packed
    bool pending = false;                                        // listed in pending_
  };

  size_t Send(PeerId peer, protocol::rooms::Channel channel, std::span<const uint8_t> bytes) override;
  size_t QueuedBytes(PeerId peer) const override;
  size_t TotalQueuedBytes() const override { return queuedTotal_ + batchedTotal_; }
  void Drop(PeerId peer, const std::string& reason) override;
  void CutOff(PeerId peer, const std::string& reason) override;
  int Read(ENetEvent& event);
  void ReapDropped();
  void ReportSlots();
  void Forget(PeerId peer);
  void Pack(PeerOut& out, uint8_t channel, std::span<const uint8_t> bytes);
  void PackBatch(PeerOut& out, uint8_t channel);
  void PackPending();
  static void OnPacketFree(ENetPacket* packet);

  ENetHost* host_;
  uint16_t port_;
  std::shared_ptr<RoomDirectory> directory_;
  std::chrono::steady_clock::time_point start_;
  std::unique_ptr<BatchedUdpSocket> socket_;  // ENet's datagrams, read and sent in batches
  std::unique_ptr<RoomServer> server_;
  std::unordered_map<PeerId, PeerOut> peers_;
  std::vector<PeerId> pending_;                 // peers with batched messages
  std::unordered_map<PeerId, double> dropped_;  // peers told to go, with the time to force them
  size_t index_;                                // in the directory
  size_t waitingShare_;                         // of limits.maxWaitingDataBytesTotal
  size_t queuedTotal_ = 0;                      // bytes of every live packet of every peer
  size_t batchedTotal_ = 0;                     // bytes in the peers' batches
  double slotsReportedAt_ = -1e18;
  PeerId nextPeer_;  // ids are unique across hosts: host k hands out k+1, k+1+hosts, ...
  PeerId peerIdStep_;
  uint32_t timeoutMs_;
  double batchSeconds_;
  double nextIdlePass_ = 0;  // an idle host's next walk of its slots
  double lastRead_ = 0;      // when the socket was last read
};

}  // namespace server::rooms
