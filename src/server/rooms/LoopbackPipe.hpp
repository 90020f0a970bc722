#pragma once
// The state one loopback link shares with its hub: packets in flight both ways, the events the
// client has not polled yet, and the network knobs. Internal to the loopback transport.
#include <cstdint>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "protocol/rooms/Link.hpp"
#include "server/rooms/LoopbackHub.hpp"
#include "server/rooms/PeerSink.hpp"

namespace server::rooms {

struct LoopbackClock {
  double now = 0;
  uint64_t nextSeq = 0;
  bool hubGone = false;
  double peerTimeout = 10;
};

struct LoopbackPacket {
  enum class Kind : uint8_t { Open, Data, Close };
  double due = 0;
  uint64_t seq = 0;  // tie-break: send order
  uint64_t generation = 0;
  Kind kind = Kind::Data;
  protocol::rooms::Channel channel = protocol::rooms::Channel::Reliable;
  std::vector<uint8_t> bytes;
  std::string reason;
};

struct LoopbackPipe {
  LoopbackLinkOptions options;
  std::mt19937_64 rng;
  std::shared_ptr<LoopbackClock> clock;

  protocol::rooms::LinkState state = protocol::rooms::LinkState::Disconnected;
  uint64_t generation = 0;           // one per Connect; stale packets of older connections are dropped
  std::vector<LoopbackPacket> up;    // client -> server
  std::vector<LoopbackPacket> down;  // server -> client
  std::deque<protocol::rooms::LinkEvent> inbox;
  double lastReliableUp = 0;
  double lastReliableDown = 0;
  double lastPoll = 0;
  bool linkGone = false;

  // Server side of the current connection.
  PeerId peer = 0;
  uint64_t serverGeneration = 0;

  // Byte buffers of delivered packets, reused for the next ones both ways, so that a steady
  // stream of packets allocates none (as the ENet link recycles its received buffers).
  std::vector<std::vector<uint8_t>> spare;
  static constexpr size_t kMaxSpare = 64;

  std::vector<uint8_t> TakeBuffer() {
    if (spare.empty()) return {};
    std::vector<uint8_t> b = std::move(spare.back());
    spare.pop_back();
    return b;
  }
  void GiveBack(std::vector<uint8_t>&& b) {
    if (b.capacity() == 0 || spare.size() >= kMaxSpare) return;
    b.clear();
    spare.push_back(std::move(b));
  }

  double Delay() {
    double d = options.latency;
    if (options.jitter > 0) d += std::uniform_real_distribution<double>(0, options.jitter)(rng);
    return d;
  }
  bool Lost() { return options.loss > 0 && std::uniform_real_distribution<double>(0, 1)(rng) < options.loss; }

  // Queues a packet in one direction; reliable ones never overtake each other.
  void Push(std::vector<LoopbackPacket>& queue, double& lastReliable, LoopbackPacket p, uint64_t gen) {
    double due = clock->now + Delay();
    if (p.kind != LoopbackPacket::Kind::Data || p.channel == protocol::rooms::Channel::Reliable) {
      due = std::max(due, lastReliable);
      lastReliable = due;
    } else if (Lost()) {
      return;
    }
    p.due = due;
    p.seq = clock->nextSeq++;
    p.generation = gen;
    queue.push_back(std::move(p));
  }
};

}  // namespace server::rooms
