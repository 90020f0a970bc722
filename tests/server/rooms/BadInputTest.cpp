// Bad input from one peer disconnects that peer with a logged reason; the room plays on.
#include <gtest/gtest.h>

#include "LoopbackWorld.hpp"

using namespace rooms_test;

namespace {

// Builds broken, oversized and excessive client traffic and feeds it to a room server over the
// in-memory loopback, then checks who gets dropped. The byte builders start from correctly encoded
// messages or fixed bytes, and the table in the first test pairs each with the log text it must
// cause. Other clients share the room, so their later messages show that it still works. The last
// test covers messages that decode well but come too early or break a limit.
std::vector<uint8_t> Truncated() {
  auto b = pr::Encode(pr::SetProperties{0, {{"HowPlayer", 3}}, {}});
  // The front of the message, opcode included, stays intact, so decoding runs out of bytes instead
  // of meeting an unknown operation.
  b.resize(b.size() - 2);
  return b;
}
std::vector<uint8_t> TypeConfused() {
  // The opcode of SetMaster with a string where the actor number belongs.
  auto b = pr::Encode(pr::SetNickname{"x"});
  // Byte 1 holds the opcode; the string payload after it stays as it was encoded.
  b[1] = uint8_t(pr::ClientOp::SetMaster);
  return b;
}
std::vector<uint8_t> UnknownOperation() { return {0x91, 0x63}; }
std::vector<uint8_t> Oversized() {
  // The message is well formed, so its size alone must get it refused.
  return pr::Encode(pr::RpcCall{100, "m", pr::RpcTarget::All, {std::string(40000, 'x')}});
}
std::vector<uint8_t> Garbage() { return {0xc1, 0xff, 0x00, 0x12}; }

}  // namespace

TEST(RoomsServerBadInput, OffendingPeerIsDisconnectedAndTheOthersKeepPlaying) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* logged;
  };
  const std::vector<Case> cases = {
      {"truncated", Truncated(), "malformed message"},
      {"type-confused", TypeConfused(), "malformed message"},
      {"unknown operation", UnknownOperation(), "unknown operation"},
      {"oversized", Oversized(), "oversized message"},
      {"garbage", Garbage(), "malformed message"},
      {"empty", {}, "malformed message"},
  };
  // A new world for each case starts actor numbers, message counts and the dropped-peer counter
  // from scratch.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    LoopbackWorld w;
    RawClient& a = w.InRoom("A", "R");
    RawClient& bad = w.InRoom("Bad", "R");
    RawClient& c = w.InRoom("C", "R");
    // Sends the bytes as they are, past the encoder that would only produce valid messages.
    bad.SendRaw(k.bytes);
    ASSERT_TRUE(w.RunUntil([&] { return bad.linkDown; }));
    ASSERT_TRUE(bad.Last<pr::Disconnected>());
    EXPECT_TRUE(w.LogHas(k.logged));
    ASSERT_TRUE(w.RunUntil([&] { return a.Count<pr::PlayerLeft>() == 1; }));

    // C joined third, so 3 is its own table, which it may write without being master.
    c.Send(pr::SetProperties{3, {{"Team", 1}}, {}});
    ASSERT_TRUE(
        w.RunUntil([&] { return a.Count<pr::PropertiesChanged>() == 1 && c.Count<pr::PropertiesChanged>() == 1; }));
    EXPECT_EQ(w.hub.Server().Stats().peersDropped, 1u);
    EXPECT_EQ(w.hub.Server().Rooms().at(0).players.size(), 2u);
  }
}

TEST(RoomsServerBadInput, FloodDisconnectsOnlyTheFlooder) {
  LoopbackWorld w;
  RawClient& a = w.InRoom("A", "R");
  RawClient& flood = w.InRoom("F", "R");
  RawClient& c = w.InRoom("C", "R");
  const auto limit = w.hub.Server().config().limits.maxMessagesPerSecond;
  // Queues limit + 11 calls before the world runs again, so they reach the server as one burst.
  for (uint32_t i = 0; i <= limit + 10; ++i) flood.Send(pr::RpcCall{100, "Spam", pr::RpcTarget::Others, {int32_t(i)}});
  ASSERT_TRUE(w.RunUntil([&] { return flood.linkDown; }));
  EXPECT_TRUE(w.LogHas("flood"));
  // Finding the text at position 0 makes this a prefix check; the rest of the reason is free.
  EXPECT_EQ(flood.Last<pr::Disconnected>()->reason.rfind("flood", 0), 0u);
  // What arrived before the limit was relayed; nothing after it.
  EXPECT_LE(c.Count<pr::RpcRelayed>(), limit);

  // A steady stream within the limit is fine.
  for (int s = 0; s < 30; ++s) {
    // 20 pings every 0.1 s is 200 a second, 600 in all over the 3 seconds.
    for (int i = 0; i < 20; ++i) a.Send(pr::Ping{double(i)});
    w.Run(0.1);
  }
  EXPECT_FALSE(a.linkDown);
  c.Send(pr::SetProperties{3, {{"Team", 2}}, {}});
  ASSERT_TRUE(w.RunUntil([&] { return a.Count<pr::PropertiesChanged>() == 1; }));
}

TEST(RoomsServerBadInput, OperationsBeforeConnectAndLimitsAreRefusedSafely) {
  LoopbackWorld w;
  RawClient& early = w.Add();
  early.Open();
  ASSERT_TRUE(w.RunUntil([&] { return early.linkUp; }));
  // The link is up but no Connect was sent, so even a valid join must end the link.
  early.Send(pr::JoinOrCreate{"R", {}, true});
  ASSERT_TRUE(w.RunUntil([&] { return early.linkDown; }));
  EXPECT_TRUE(w.LogHas("operation before Connect"));

  RawClient& a = w.InRoom("A", "R");
  const auto& lim = w.hub.Server().config().limits;
  pr::Table many;
  // Counting up to and including the limit gives one key too many.
  for (size_t i = 0; i <= lim.maxPropertiesPerTable; ++i) many["k" + std::to_string(i)] = int32_t(i);
  // A created the room and is its master, so permission cannot be the cause when these three
  // writes fail.
  a.Send(pr::SetProperties{0, many, {}});
  a.Send(pr::SetProperties{0, {{std::string(lim.maxKeyBytes + 1, 'k'), 1}}, {}});
  a.Send(pr::SetProperties{0, {{"k", std::string(lim.maxStringBytes + 1, 's')}}, {}});
  pr::RoomOptions bad;
  bad.maxPlayers = 256;
  RawClient& b = w.Connected("B");
  b.Send(pr::JoinOrCreate{"S", bad, true});
  b.Send(pr::JoinOrCreate{"", {}, true});
  ASSERT_TRUE(w.RunUntil([&] { return b.Count<pr::JoinFailed>() == 2; }));
  EXPECT_EQ(b.Last<pr::JoinFailed>()->code, pr::JoinFailure::InvalidOptions);
  // Too many keys can already fail at decoding; either way the writer hears nothing applied.
  w.Run(0.2);
  // A successful write is echoed to its writer, so zero echoes means that none of the three was
  // applied.
  EXPECT_EQ(a.Count<pr::PropertiesChanged>(), 0u);
}
