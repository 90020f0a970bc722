// libFuzzer target: the room-service decoders (single messages and packets of several) and the
// server's message handler.
// Input: chunks of [peer/channel byte][length byte][bytes...]; each chunk is decoded as a
// client and as a server message, and delivered to a fresh server whose two peers sit in one
// room, so handlers run with real state behind them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "protocol/rooms/Codec.hpp"
#include "server/rooms/RoomServer.hpp"

namespace {

namespace pr = protocol::rooms;
namespace sr = server::rooms;

struct NullSink final : sr::PeerSink {
  size_t Send(sr::PeerId, pr::Channel, std::span<const uint8_t> bytes) override {
    // What the server says must always decode.
    if (!pr::DecodeServerMessage(bytes, pr::DecodeLimits{1 << 24, 1 << 20, 1 << 16, 1 << 16, 1 << 16})) std::abort();
    return 0;
  }
  void Drop(sr::PeerId, const std::string&) override {}
};

// Whatever decodes must encode, and the encoding must be stable through another round.
void RoundTrip(std::span<const uint8_t> bytes) {
  if (auto c = pr::DecodeClientMessage(bytes)) {
    auto first = pr::Encode(*c.message);
    auto again = pr::DecodeClientMessage(first);
    if (!again || pr::Encode(*again.message) != first) std::abort();
  }
  if (auto s = pr::DecodeServerMessage(bytes)) {
    auto first = pr::Encode(*s.message);
    auto again = pr::DecodeServerMessage(first);
    if (!again || pr::Encode(*again.message) != first) std::abort();
  }
  // As a packet of several messages: each one decoded moves on, and they re-encode to the same bytes.
  std::vector<uint8_t> batch;
  for (size_t offset = 0; offset < bytes.size();) {
    const size_t begin = offset;
    auto c = pr::DecodeClientMessageAt(bytes, offset);
    if (!c) break;
    if (offset <= begin || offset > bytes.size()) std::abort();
    pr::EncodeAppend(*c.message, batch);
  }
  for (size_t offset = 0; offset < batch.size();)
    if (!pr::DecodeClientMessageAt(batch, offset)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> all(data, size);
  RoundTrip(all);

  NullSink sink;
  sr::ServerConfig config;
  config.limits.maxMessagesPerSecond = 50;
  sr::RoomServer server(config, sink, sr::ServerLog(sr::LogLevel::Error, nullptr));
  double now = 0;
  for (sr::PeerId p : {1u, 2u}) {
    server.PeerConnected(p, now);
    auto hello = pr::Encode(pr::Connect{pr::kProtocolVersion, "vantrell", "v1", "n"});
    server.Receive(p, pr::Channel::Reliable, hello, now);
    auto join = pr::Encode(pr::JoinOrCreate{"R", {}, true});
    server.Receive(p, pr::Channel::Reliable, join, now);
  }
  size_t at = 0;
  while (at + 2 <= size) {
    uint8_t route = data[at];
    size_t len = data[at + 1];
    at += 2;
    len = std::min(len, size - at);
    std::span<const uint8_t> chunk(data + at, len);
    at += len;
    RoundTrip(chunk);
    sr::PeerId peer = 1 + (route & 1);
    auto channel = (route & 2) ? pr::Channel::Unreliable : pr::Channel::Reliable;
    now += (route >> 2) * 0.05;
    server.Receive(peer, channel, chunk, now);
    server.Tick(now);
  }
  // The whole input as one message too (long messages do not fit the chunk form).
  server.Receive(1, pr::Channel::Reliable, all, now);
  server.Tick(now + 5);
  return 0;
}
