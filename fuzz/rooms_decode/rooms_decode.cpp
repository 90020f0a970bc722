// libFuzzer target: the room-service decoders (single messages and packets of several), the
// client's room-list assembly and the server's message handler.
// Input: chunks of [peer/channel byte][length byte][bytes...]; each chunk is decoded as a
// client and as a server message, and delivered to a fresh server whose two peers sit in one
// room, so handlers run with real state behind them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "../backend_request/SeedCorpus.hpp"
#include "protocol/rooms/Codec.hpp"
#include "protocol/rooms/RoomListState.hpp"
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

// Whatever decodes must encode, and the encoding must be stable through another round. Room-list
// pages go on to a client's list, which must stay whole (no room named twice).
void RoundTrip(std::span<const uint8_t> bytes, pr::RoomListState& list) {
  if (auto c = pr::DecodeClientMessage(bytes)) {
    auto first = pr::Encode(*c.message);
    auto again = pr::DecodeClientMessage(first);
    if (!again || pr::Encode(*again.message) != first) std::abort();
  }
  if (auto s = pr::DecodeServerMessage(bytes)) {
    auto first = pr::Encode(*s.message);
    auto again = pr::DecodeServerMessage(first);
    if (!again || pr::Encode(*again.message) != first) std::abort();
    if (auto page = std::get_if<pr::RoomList>(&*s.message)) {
      list.Apply(*page);
      std::set<std::string> names;
      for (const auto& r : list.rooms())
        if (!names.insert(r.name).second) std::abort();
    }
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

// Seeds: room-list pages (a whole list in two pages, a delta, one that removes a room not listed).
std::vector<std::string> Seeds() {
  auto bytes = [](const pr::ServerMessage& m) {
    auto b = pr::Encode(m);
    return std::string(b.begin(), b.end());
  };
  pr::RoomInfo a{"A", 1, 8, true, true, {{"MapName", std::string("Dust")}}};
  pr::RoomInfo b{"B", 2, 8, true, true, {}};
  const std::string first = bytes(pr::RoomList{true, {a}, {}, true});
  const std::string second = bytes(pr::RoomList{false, {b}, {}, false});
  const std::string delta = bytes(pr::RoomList{false, {pr::RoomInfo{"A", 3, 8, false, true, {}}}, {"B"}, false});
  const std::string bad = bytes(pr::RoomList{false, {b, b}, {"Z"}, false});
  // The chunk form: [route][length][bytes], so the pages reach the list one after another.
  auto chunk = [](const std::string& m) { return std::string(1, '\0') + char(m.size()) + m; };
  return {first, delta, bad, chunk(first) + chunk(second) + chunk(delta) + chunk(bad)};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::UseSeedCorpus(argc, argv, "fuzz_rooms_decode", Seeds());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> all(data, size);
  pr::RoomListState list;
  RoundTrip(all, list);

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
    RoundTrip(chunk, list);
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
