#pragma once
// How the server core reaches its peers; each transport (loopback, ENet) implements it.
#include <cstdint>
#include <span>
#include <string>

#include "protocol/rooms/Link.hpp"

namespace server::rooms {

using PeerId = uint32_t;  // assigned by the transport, never 0, not reused while the server runs

class PeerSink {
 public:
  virtual ~PeerSink() = default;
  virtual void Send(PeerId peer, protocol::rooms::Channel channel, std::span<const uint8_t> bytes) = 0;
  // Closes the connection after the messages already queued for it. The core has already
  // forgotten the peer; the transport must not report it again.
  virtual void Drop(PeerId peer, const std::string& reason) = 0;
};

}  // namespace server::rooms
