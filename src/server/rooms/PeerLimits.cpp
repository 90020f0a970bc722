/*
 * Charges what a peer sends to its one-second window and words each broken limit as the kind and
 * detail of a drop.
 */
#include "server/rooms/PeerLimits.hpp"

#include <fmt/format.h>

namespace server::rooms {

LimitBreach PeerLimits::Packet(InboundWindow& w, double now, size_t bytes) const {
  if (now - w.start >= 1.0) {
    w.start = now;
    w.messages = 0;
    w.bytes = 0;
  }
  // Counted before both tests, so an oversized packet still fills the window; a total exactly at
  // the limit passes.
  w.bytes += bytes;
  if (w.bytes > limits_.maxBytesPerSecond)
    return {"flood", fmt::format("more than {} bytes in one second", limits_.maxBytesPerSecond)};
  if (bytes > limits_.maxMessageBytes)
    return {"oversized message", fmt::format("{} bytes (limit {})", bytes, limits_.maxMessageBytes)};
  return {};
}

LimitBreach PeerLimits::Message(InboundWindow& w) const {
  if (++w.messages > limits_.maxMessagesPerSecond)
    return {"flood", fmt::format("more than {} messages in one second", limits_.maxMessagesPerSecond)};
  return {};
}

LimitBreach PeerLimits::TooSlow() const {
  return {"too slow", fmt::format("more than {} bytes queued", limits_.maxQueuedBytesPerPeer)};
}

}  // namespace server::rooms
