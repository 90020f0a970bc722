#pragma once
// An in-process room service: one server core and any number of client links, all on the
// caller's thread and stepped by a virtual clock. Each link has its own one-way latency,
// jitter and loss of the unreliable channel; the reliable channel is never lost and stays in
// order. Deterministic for a given seed and call sequence.
#include <cstdint>
#include <memory>

#include "protocol/rooms/Link.hpp"
#include "server/rooms/RoomServer.hpp"
#include "server/rooms/ServerConfig.hpp"

namespace server::rooms {

struct LoopbackLinkOptions {
  double latency = 0.0;  // one-way, seconds
  double jitter = 0.0;   // extra one-way delay, uniform in [0, jitter]; may reorder unreliable packets
  double loss = 0.0;     // probability that one unreliable packet is lost, each way
};

class LoopbackHub {
 public:
  explicit LoopbackHub(ServerConfig config = {}, uint64_t seed = 1, ServerLog log = ServerLog());
  ~LoopbackHub();  // open links see a Disconnected event
  LoopbackHub(const LoopbackHub&) = delete;
  LoopbackHub& operator=(const LoopbackHub&) = delete;

  // A new, unconnected link. It may outlive the hub (it then only reports being disconnected).
  std::unique_ptr<protocol::rooms::ClientLink> CreateLink(LoopbackLinkOptions options = {});

  // Advances the virtual clock to `now` (seconds since the hub started; never decreasing) and
  // delivers every packet due by then, both ways, with the server's periodic work in between.
  // A link that has not been polled for the server's peer timeout counts as timed out.
  void Tick(double now);
  double Now() const;

  RoomServer& Server();

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace server::rooms
