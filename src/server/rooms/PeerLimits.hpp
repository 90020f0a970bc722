#pragma once
// The limits each peer is held to on its own, whatever the others do: what it may send in one
// second, how large one packet may be, and how much may wait queued for it. (The log lines a
// peer may cause are the log throttle's; what a room may hold is the checks'.)
#include <cstddef>
#include <cstdint>
#include <string>

#include "server/rooms/ServerConfig.hpp"

namespace server::rooms {

// What one peer sent in its current one-second window.
struct InboundWindow {
  double start = 0;
  uint32_t messages = 0;
  uint64_t bytes = 0;
};

// A broken limit, as the peer's drop reports it (an empty kind: within its limits).
struct LimitBreach {
  std::string kind, detail;
  explicit operator bool() const { return !kind.empty(); }
};

class PeerLimits {
 public:
  explicit PeerLimits(const ServerLimits& limits) : limits_(limits) {}

  // A packet of `bytes` from the peer at `now`; the window starts again each second.
  LimitBreach Packet(InboundWindow& window, double now, size_t bytes) const;
  // One more message out of the current packet.
  LimitBreach Message(InboundWindow& window) const;
  // Past what may wait queued for one peer: it is dropped as too slow.
  bool OverQueue(size_t queuedBytes) const { return queuedBytes > limits_.maxQueuedBytesPerPeer; }
  LimitBreach TooSlow() const;
  // A lobby peer with more queued than this skips list updates; it catches up below half of it.
  bool HoldsLists(size_t queuedBytes) const { return queuedBytes > limits_.maxQueuedBytesForLists; }
  bool ListsResume(size_t queuedBytes) const { return queuedBytes <= limits_.maxQueuedBytesForLists / 2; }

 private:
  const ServerLimits& limits_;
};

}  // namespace server::rooms
