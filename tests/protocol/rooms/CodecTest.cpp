// Wire codec: every value type and message survives a round trip; damaged input is an error.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <msgpack.hpp>

#include "protocol/rooms/Codec.hpp"

namespace pr = protocol::rooms;

namespace {

// The list takes both ends of the int32 range, an empty int array and an empty string, where a
// codec is likeliest to lose something. 1.5f and 0.1 are separate types: 0.1 squeezed through a
// float would not compare equal afterwards. The lowest int is written as a subtraction because
// 2147483648 does not fit an int literal.
pr::ValueList EveryValue() {
  return {pr::Null{},
          int32_t(-2147483647 - 1),
          int32_t(2147483647),
          1.5f,
          0.1,
          std::string("Counter"),
          true,
          pr::PlayerRef{3},
          pr::IntArray{7, -1, 0},
          pr::IntArray{},
          pr::Vector3{1, -2, 3.5f},
          pr::Quaternion{0, 0.7f, 0, 0.7f},
          std::string()};
}

// Shared by the round trip, truncation and packet tests, so a message added here is covered by all
// three. The blanks around " Ace " must come back too: the codec may not trim names.
std::vector<pr::ClientMessage> ClientSamples() {
  pr::RoomOptions o{16,  true, true, {{"MapName", std::string("Dust")}, {"KillLimit", 50}}, {"MapName", "KillLimit"},
                    true};
  return {pr::Connect{pr::kProtocolVersion, "vantrell", "quorvel_v1.0", " Ace "},
          pr::SetNickname{"Bob"},
          pr::JoinOrCreate{"RoomVOP12345", o, true},
          pr::Leave{},
          pr::SetProperties{2, {{"PlayerHP", 100}, {"Team", pr::Null{}}}, {{"Kills", 3}}},
          pr::SetMaster{4},
          pr::Instantiate{2001, "Player", {1, 2, 3}, {0, 0, 0, 1}, EveryValue()},
          pr::Destroy{2001},
          pr::RpcCall{100, "PostActivityRemote", pr::RpcTarget::All, EveryValue()},
          pr::StreamUpdate{2001, 77, 12.25, EveryValue()},
          pr::Ping{3.75}};
}

// `inst` is sent both as a message of its own and nested in `joined`, so the two encodings of the
// same record are both checked. Redirected appears with and without its last field, and one of the
// two players in `joined` has an empty table.
std::vector<pr::ServerMessage> ServerSamples() {
  pr::Instantiated inst{1001, 1, "Player", {1, 2, 3}, {0, 1, 0, 0}, {int32_t(5)}, 4.5};
  pr::Joined joined{"R",
                    true,
                    2,
                    1,
                    16,
                    true,
                    false,
                    true,
                    {"MapName"},
                    {{"GameStatus", 0}},
                    {{1, "A", {{"Team", 1}}}, {2, "B", {}}},
                    {inst},
                    99.5};
  return {pr::Connected{1.25, "eu"},
          pr::ConnectFailed{pr::ConnectFailure::UnknownApp, "unknown app id"},
          pr::LobbyStats{12, 3},
          pr::RoomList{false,
                       {{"R", 2, 16, true, true, {{"MapName", std::string("Dust")}}}, {"S", 1, 0, false, true, {}}},
                       {"Gone"},
                       true},
          joined,
          pr::JoinFailed{pr::JoinFailure::Full, false, "room is full"},
          pr::Left{},
          pr::PlayerJoined{{3, "C", {}}},
          pr::PlayerLeft{3, true},
          pr::MasterSwitched{2, 1},
          pr::PropertiesChanged{0, 1, {{"WinningPlayer", pr::PlayerRef{2}}, {"C4Who", pr::Null{}}}},
          inst,
          pr::Destroyed{1001, 0},
          pr::RpcRelayed{2, 1001, "KillPlayer", {int32_t(1)}, 8.0},
          pr::StreamRelayed{2, 2001, 9, 7.5, EveryValue()},
          pr::Pong{1.0, 2.0},
          pr::Refused{pr::ClientOp::SetProperties, pr::Refusal::WriteDenied, "no"},
          pr::Disconnected{"flood"},
          pr::Redirected{"Dust", 5056},
          pr::Redirected{"Dust", 5056, "rooms-2.example.net"},
          pr::JoinFailed{pr::JoinFailure::DirectoryUnavailable, true, "the room directory cannot be reached"}};
}

// Builds raw bytes directly with msgpack, for input that Encode would not produce from a
// well-typed message. The bytes are copied out because the buffer dies with the function.
std::vector<uint8_t> Pack(const std::function<void(msgpack::packer<msgpack::sbuffer>&)>& f) {
  msgpack::sbuffer b;
  msgpack::packer<msgpack::sbuffer> pk(&b);
  f(pk);
  return std::vector<uint8_t>(b.data(), b.data() + b.size());
}

}  // namespace

TEST(RoomsCodec, EveryMessageAndValueRoundTrips) {
  for (const auto& m : ClientSamples()) {
    auto d = pr::DecodeClientMessage(pr::Encode(m));
    // Stops the test before the line below reads a message that a failed decode would not have.
    ASSERT_TRUE(d) << d.error;
    EXPECT_EQ(*d.message, m) << "client message " << m.index();
  }
  for (const auto& m : ServerSamples()) {
    auto d = pr::DecodeServerMessage(pr::Encode(m));
    ASSERT_TRUE(d) << d.error;
    EXPECT_EQ(*d.message, m) << "server message " << m.index();
  }
  // Types stay apart on the wire: a float is not read back as a double, nor an int as a player.
  auto d = pr::DecodeClientMessage(pr::Encode(pr::RpcCall{1, "m", pr::RpcTarget::Others, EveryValue()}));
  ASSERT_TRUE(d);
  // A reference into the message held by `d`, so `d` has to outlive the checks below.
  const auto& params = std::get<pr::RpcCall>(*d.message).params;
  ASSERT_EQ(params.size(), EveryValue().size());
  // index() compares which alternative each value holds, not the value itself. A float read back
  // as a double of the same number would fail here.
  for (size_t i = 0; i < params.size(); ++i) EXPECT_EQ(params[i].index(), EveryValue()[i].index()) << i;
}

TEST(RoomsCodec, EveryTruncationIsAnError) {
  for (const auto& m : ClientSamples()) {
    auto bytes = pr::Encode(m);
    // Cuts run from 0 bytes, an empty input, up to one byte short of the whole; a 5-byte message
    // is tried at lengths 0 to 4.
    for (size_t n = 0; n < bytes.size(); ++n) {
      auto d = pr::DecodeClientMessage(std::span(bytes.data(), n));
      EXPECT_FALSE(d) << "message " << m.index() << " cut at " << n;
    }
    // 0xc0 is MessagePack nil, a complete value in itself. The bytes therefore still parse as
    // MessagePack, and the error has to come from checking that nothing follows the message.
    bytes.push_back(0xc0);
    EXPECT_FALSE(pr::DecodeClientMessage(bytes)) << "trailing byte accepted";
  }
}

// Each case is packed by hand as an array of opcode and fields, with the rest kept well formed so
// that the named defect is what gets rejected. The last case is five bytes that claim 4294967295
// elements; a decoder that reserved room by that count before checking it would try to allocate
// for them all.
TEST(RoomsCodec, TypeConfusedAndOutOfRangeInputIsRejected) {
  using P = msgpack::packer<msgpack::sbuffer>;
  struct Case {
    const char* name;
    std::function<void(P&)> pack;
  };
  const std::vector<Case> cases = {
      {"not an array", [](P& p) { p.pack_int(3); }},
      {"empty array", [](P& p) { p.pack_array(0); }},
      {"unknown opcode",
       [](P& p) {
         // The array length is right for an opcode without fields, which leaves the opcode number
         // as the reason to refuse.
         p.pack_array(1);
         p.pack_uint8(200);
       }},
      {"server opcode sent by a client",
       [](P& p) {
         p.pack_array(2);
         p.pack_uint8(81);
         p.pack(std::string("x"));
       }},
      {"negative opcode",
       [](P& p) {
         p.pack_array(1);
         p.pack_int(-1);
       }},
      {"missing field",
       [](P& p) {
         // The array holds the opcode alone. The next cases keep opcode 6 and give it two fields,
         // then one field of a wrong type or size.
         p.pack_array(1);
         p.pack_uint8(6);
       }},
      {"extra field",
       [](P& p) {
         p.pack_array(3);
         p.pack_uint8(6);
         p.pack_int(1);
         p.pack_int(2);
       }},
      {"string for int",
       [](P& p) {
         p.pack_array(2);
         p.pack_uint8(6);
         p.pack(std::string("1"));
       }},
      {"int beyond 32 bits",
       [](P& p) {
         p.pack_array(2);
         p.pack_uint8(6);
         // The low 32 bits of 1 << 40 are all zero, so a decoder that merely narrowed the number
         // would accept it as 0.
         p.pack_uint64(1ull << 40);
       }},
      {"float for int",
       [](P& p) {
         p.pack_array(2);
         p.pack_uint8(6);
         p.pack_float(1.5f);
       }},
      {"bad rpc target",
       [](P& p) {
         p.pack_array(5);
         p.pack_uint8(9);
         p.pack_int(1);
         p.pack(std::string("m"));
         // The first 9 is the opcode, this one the target, which lies outside the enumeration.
         p.pack_uint8(9);
         p.pack_array(0);
       }},
      {"map instead of value list",
       [](P& p) {
         p.pack_array(5);
         p.pack_uint8(9);
         p.pack_int(1);
         p.pack(std::string("m"));
         p.pack_uint8(0);
         // An empty map has no entries to object to, so its type alone must be enough to refuse
         // it.
         p.pack_map(0);
       }},
      {"non-string table key",
       [](P& p) {
         p.pack_array(4);
         p.pack_uint8(5);
         p.pack_int(0);
         p.pack_map(1);
         p.pack_int(1);
         p.pack_int(1);
         p.pack_map(0);
       }},
      {"binary value",
       [](P& p) {
         p.pack_array(2);
         p.pack_uint8(11);
         p.pack_bin(2);
         p.pack_bin_body("ab", 2);
       }},
      {"nan time",
       [](P& p) {
         p.pack_array(2);
         p.pack_uint8(11);
         // A NaN in this field is an error in the decoder, unlike a NaN among RPC parameters,
         // which decodes and is left to the receiver.
         p.pack_double(std::nan(""));
       }},
      {"short vector extension",
       [](P& p) {
         p.pack_array(6);
         p.pack_uint8(7);
         p.pack_int(1001);
         p.pack(std::string("T"));
         // Header and body agree on 4 bytes, so the MessagePack is valid; the length has to be
         // checked against what the extension type needs.
         p.pack_ext(4, 2);
         p.pack_ext_body("abcd", 4);
         p.pack_ext(16, 3);
         p.pack_ext_body("0123456789abcdef", 16);
         p.pack_array(0);
       }},
      {"unknown extension",
       [](P& p) {
         p.pack_array(4);
         p.pack_uint8(5);
         p.pack_int(0);
         p.pack_map(1);
         p.pack(std::string("k"));
         p.pack_ext(1, 9);
         p.pack_ext_body("x", 1);
         p.pack_map(0);
       }},
      {"int array of strings",
       [](P& p) {
         p.pack_array(4);
         p.pack_uint8(5);
         p.pack_int(0);
         p.pack_map(1);
         p.pack(std::string("k"));
         // An array as a table value is read as an int array, so its elements need a type check of
         // their own.
         p.pack_array(1);
         p.pack(std::string("x"));
         p.pack_map(0);
       }},
      {"duplicate key",
       [](P& p) {
         p.pack_array(4);
         p.pack_uint8(5);
         p.pack_int(0);
         // MessagePack itself allows a repeated key. Without a check, one of the values 1 and 2
         // would be dropped silently.
         p.pack_map(2);
         p.pack(std::string("k"));
         p.pack_int(1);
         p.pack(std::string("k"));
         p.pack_int(2);
         p.pack_map(0);
       }},
      {"huge declared array", [](P& p) { p.pack_array(0xffffffff); }},
  };
  for (const auto& c : cases) {
    auto d = pr::DecodeClientMessage(Pack(c.pack));
    EXPECT_FALSE(d) << c.name;
    // A refusal must also carry a reason. These are EXPECTs, so one failing case does not hide the
    // ones after it.
    EXPECT_FALSE(d.error.empty()) << c.name;
  }
}

TEST(RoomsCodec, LimitsBoundSizesAndCounts) {
  pr::DecodeLimits limits;
  limits.maxStringBytes = 8;
  limits.maxTableEntries = 2;
  limits.maxListEntries = 3;
  limits.maxMessageBytes = 200;
  // The limit is inclusive: 8 bytes pass and 9 fail.
  EXPECT_TRUE(pr::DecodeClientMessage(pr::Encode(pr::SetNickname{"12345678"}), limits));
  EXPECT_FALSE(pr::DecodeClientMessage(pr::Encode(pr::SetNickname{"123456789"}), limits));
  EXPECT_FALSE(pr::DecodeClientMessage(pr::Encode(pr::SetProperties{0, {{"a", 1}, {"b", 2}, {"c", 3}}, {}}), limits));
  EXPECT_FALSE(pr::DecodeClientMessage(pr::Encode(pr::RpcCall{1, "m", pr::RpcTarget::All, {1, 2, 3, 4}}), limits));
  // The parameter list has a single entry here; it is the int array inside it, with 4 elements
  // against a limit of 3, that breaks the list limit.
  EXPECT_FALSE(
      pr::DecodeClientMessage(pr::Encode(pr::RpcCall{1, "m", pr::RpcTarget::All, {pr::IntArray{1, 2, 3, 4}}}), limits));
  // With 150 characters the message still fits into 200 bytes, so it is the 8-byte string limit
  // that refuses it.
  EXPECT_FALSE(pr::DecodeClientMessage(pr::Encode(pr::Connect{1, std::string(150, 'a'), "", ""}), limits));
}

TEST(RoomsCodec, APacketOfSeveralMessagesDecodesInOrder) {
  std::vector<uint8_t> packet;
  const auto samples = ClientSamples();
  for (const auto& m : samples) pr::EncodeAppend(m, packet);
  // The decoder moves `offset` past each message it reads, so the same variable is passed on from
  // call to call and must not be reset between them.
  size_t offset = 0;
  for (const auto& m : samples) {
    auto d = pr::DecodeClientMessageAt(packet, offset);
    ASSERT_TRUE(d) << d.error;
    EXPECT_EQ(*d.message, m);
  }
  EXPECT_EQ(offset, packet.size());
  // A damaged tail is an error after the whole messages before it.
  packet.push_back(0x93);
  // `offset` stands on the added 0x93, the header of a three-element array with none of its
  // elements behind it.
  auto tail = pr::DecodeClientMessageAt(packet, offset);
  EXPECT_FALSE(tail);
  // Each message is held to the size limit on its own.
  pr::DecodeLimits small;
  small.maxMessageBytes = 16;
  std::vector<uint8_t> two;
  pr::EncodeAppend(pr::Leave{}, two);
  pr::EncodeAppend(pr::RpcCall{1, "a-long-method-name", pr::RpcTarget::All, {}}, two);
  size_t at = 0;
  // Succeeds although the packet as a whole is longer than 16 bytes. The second message fails by
  // itself, since its method name alone takes 18.
  EXPECT_TRUE(pr::DecodeClientMessageAt(two, at, small));
  EXPECT_FALSE(pr::DecodeClientMessageAt(two, at, small));
}

TEST(RoomsCodec, EnumerationsAreTheirTables) {
  // Every value of a table decodes and is named from it; the value past the table does not decode.
  for (const auto& e : pr::kRefusalValues) {
    auto d = pr::DecodeServerMessage(pr::Encode(pr::Refused{pr::ClientOp::Rpc, e.value, "r"}));
    ASSERT_TRUE(d) << e.name;
    EXPECT_STREQ(pr::RefusalName(std::get<pr::Refused>(*d.message).code), e.name);
  }
  for (const auto& e : pr::kClientOpValues) EXPECT_STREQ(pr::OpName(e.value), e.name);
  for (const auto& e : pr::kServerOpValues) EXPECT_STREQ(pr::OpName(e.value), e.name);
  // A valid message is patched in place, as the enumeration has no value past its table to encode.
  // The search takes the first byte equal to BadValue, so the bytes ahead of the refusal code must
  // not share that number. With values counted from 1, a table of N entries ends at N and N + 1 is
  // the first outside.
  auto beyond = pr::Encode(pr::Refused{pr::ClientOp::Rpc, pr::Refusal::BadValue, "r"});
  auto at = std::find(beyond.begin(), beyond.end(), uint8_t(pr::Refusal::BadValue));
  // Guards the write below, which would otherwise go through the end iterator.
  ASSERT_NE(at, beyond.end());
  *at = uint8_t(std::size(pr::kRefusalValues) + 1);
  EXPECT_FALSE(pr::DecodeServerMessage(beyond));
}

TEST(RoomsCodec, NumbersThatAreNotFiniteDecodeAndAreNamedSo) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The result is examined value by value and not compared with the message sent, because a NaN is
  // unequal even to itself.
  auto d = pr::DecodeClientMessage(pr::Encode(pr::RpcCall{1, "m", pr::RpcTarget::All, {nan, -inf, 1.0}}));
  ASSERT_TRUE(d) << "the receiver decides; the decoder keeps the message readable";
  const auto& params = std::get<pr::RpcCall>(*d.message).params;
  EXPECT_FALSE(pr::IsFinite(params[0]));
  EXPECT_FALSE(pr::IsFinite(params[1]));
  EXPECT_TRUE(pr::IsFinite(params[2]));
  EXPECT_FALSE(pr::AllFinite(params));
  // One infinite entry is enough to fail the whole table, whatever stands beside it.
  EXPECT_FALSE(pr::AllFinite(pr::Table{{"a", int32_t(1)}, {"b", inf}}));
  EXPECT_TRUE(pr::AllFinite(pr::Table{{"a", int32_t(1)}, {"v", pr::Vector3{1, 2, 3}}}));
}
