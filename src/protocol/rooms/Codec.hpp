#pragma once
// msgpack encoding of the room-service messages. Decoding never trusts its input: sizes, types,
// counts and ranges are checked, and every failure comes back as an error text (no exception
// leaves these functions).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "protocol/rooms/Messages.hpp"

namespace protocol::rooms {

// Bounds on what a decoder accepts. Encoding does not check them; the sender's own limits do.
struct DecodeLimits {
  size_t maxMessageBytes = 64 * 1024;
  size_t maxStringBytes = 4096;      // any one string: names, keys, string values
  size_t maxTableEntries = 256;      // keys per table
  size_t maxListEntries = 1024;      // values per list, ints per int array, players per snapshot
  size_t maxRoomListEntries = 4096;  // rooms per RoomList, instantiations per Joined
};

template <class M>
struct Decoded {
  std::optional<M> message;
  std::string error;  // set when message is empty
  explicit operator bool() const { return message.has_value(); }
};

std::vector<uint8_t> Encode(const ClientMessage& message);
std::vector<uint8_t> Encode(const ServerMessage& message);
// Appends the encoding to `out` (one buffer reused for many messages, or a batch being built).
void EncodeAppend(const ClientMessage& message, std::vector<uint8_t>& out);
void EncodeAppend(const ServerMessage& message, std::vector<uint8_t>& out);

// A packet carries one or more whole messages back to back. These decode the one at `offset` and
// move `offset` past it; call them until `offset` reaches the packet's end. `maxMessageBytes`
// bounds each message.
Decoded<ClientMessage> DecodeClientMessageAt(std::span<const uint8_t> packet, size_t& offset,
                                             const DecodeLimits& limits = {});
Decoded<ServerMessage> DecodeServerMessageAt(std::span<const uint8_t> packet, size_t& offset,
                                             const DecodeLimits& limits = {});
// The same, reusing the buffers of `reuse`: a value list it holds in a message of the kind decoded
// (a stream record handed back after use) is refilled instead of allocated anew.
Decoded<ServerMessage> DecodeServerMessageAt(std::span<const uint8_t> packet, size_t& offset,
                                             const DecodeLimits& limits, ServerMessage&& reuse);

// Bytes a value (or a table entry) takes on the wire; for the servers' size budgets.
size_t EncodedSize(const Value& v);
size_t EncodedSize(const std::string& key, const Value& v);

// Exactly one message in `bytes`.
Decoded<ClientMessage> DecodeClientMessage(std::span<const uint8_t> bytes, const DecodeLimits& limits = {});
Decoded<ServerMessage> DecodeServerMessage(std::span<const uint8_t> bytes, const DecodeLimits& limits = {});

// Opcode of an encoded message without decoding it (for logs); 0 when unreadable.
uint8_t PeekOpcode(std::span<const uint8_t> bytes);

const char* OpName(ClientOp op);
const char* OpName(ServerOp op);
const char* RefusalName(Refusal code);

}  // namespace protocol::rooms
