#pragma once
// How the server core reaches its peers; each transport (loopback, ENet) implements it.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "protocol/rooms/Link.hpp"

namespace server::rooms {

using PeerId = uint32_t;  // assigned by the transport, never 0, not reused while the server runs

class PeerSink {
 public:
  virtual ~PeerSink() = default;
  // Queues one encoded message (the transport may pack several into one packet) and returns the
  // bytes now queued and unacknowledged for that peer, or 0 where the transport does not keep
  // any (the core drops a peer past its budget).
  virtual size_t Send(PeerId peer, protocol::rooms::Channel channel, std::span<const uint8_t> bytes) = 0;
  virtual size_t QueuedBytes(PeerId /*peer*/) const { return 0; }
  // What is queued for all peers of this transport together (0 where it keeps nothing).
  virtual size_t TotalQueuedBytes() const { return 0; }
  // Closes the connection after the messages already queued for it. The core has already
  // forgotten the peer; the transport must not report it again.
  virtual void Drop(PeerId peer, const std::string& reason) = 0;
  // Closes the connection at once and lets go of what is queued for it: for a peer too slow to
  // take it, which would never read a goodbye either.
  virtual void CutOff(PeerId peer, const std::string& reason) { Drop(peer, reason); }
};

}  // namespace server::rooms
