#pragma once
// The client's end of one connection to the room service. The client API speaks only to this
// interface; the loopback hub (server/rooms/LoopbackHub) and the ENet client link implement it.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace protocol::rooms {

// Channel 0 is reliable and ordered (operations, property changes, remote calls); channel 1 is
// unreliable (streams). Over ENet channel 1 is sequenced; over loopback it may reorder, so every
// receiver drops stream records older than the last one it took for that view.
enum class Channel : uint8_t { Reliable = 0, Unreliable = 1 };
inline constexpr uint8_t kChannelCount = 2;

// ENet transport: channel ids are the Channel values. A client that closes on purpose passes
// this as the disconnect data; the server reads any other disconnect as a timeout.
inline constexpr uint32_t kEnetGoodbyeData = 1;

enum class LinkState : uint8_t { Disconnected, Connecting, Connected, Disconnecting };

struct LinkEvent {
  enum class Kind : uint8_t {
    Connected,     // the transport connection is up; send Connect next
    Received,      // one or more whole messages, back to back, in `bytes`
    Disconnected,  // the connection is gone (refused, timed out, closed by either side)
  };
  Kind kind = Kind::Received;
  Channel channel = Channel::Reliable;
  std::vector<uint8_t> bytes;
  std::string reason;  // for Disconnected: why, for logs
};

class ClientLink {
 public:
  virtual ~ClientLink() = default;
  // Starts a connection; valid while Disconnected (a link can connect again after it closed).
  virtual void Connect() = 0;
  // Queues one message (a link may pack several into one packet); ignored unless Connected.
  virtual void Send(Channel channel, std::span<const uint8_t> bytes) = 0;
  // Services the transport and hands out the next event in arrival order; false when none.
  virtual bool Poll(LinkEvent& out) = 0;
  // Closes gracefully: pending reliable messages still go out, then a Disconnected event.
  virtual void Disconnect() = 0;
  virtual LinkState State() const = 0;
  // Points the next Connect at another port, and on another node another address (empty: the same
  // address), where the room lives; valid while Disconnected. False where the transport has no
  // addresses (loopback: a single host).
  virtual bool Retarget(const std::string& /*host*/, uint16_t /*port*/) { return false; }
};

}  // namespace protocol::rooms
