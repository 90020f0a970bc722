/*
 * Turns room messages into msgpack bytes and back. A message is one array, its opcode followed by
 * its fields, and the Fields overloads name those fields once for the Counter, Writer and Reader
 * that walk them. Decoding first lets msgpack build an object tree in a per-thread zone, then
 * Reader copies it into typed records while checking types, counts and limits. Faults are thrown
 * internally and leave as the error text of a Decoded result. The parser and the zone are shared
 * by successive decodes on a thread, so decoded values must not point into them.
 */
#include "protocol/rooms/Codec.hpp"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <msgpack.hpp>
#include <type_traits>

namespace protocol::rooms {
namespace {

// Extension types for the values msgpack has no native form for.
constexpr int8_t kExtPlayer = 1;
// Body is 12 bytes: x, y, z as big-endian float 32.
constexpr int8_t kExtVector3 = 2;
// Body is 16 bytes: x, y, z, w in the same form.
constexpr int8_t kExtQuaternion = 3;

// Thrown only inside this file and caught at the decode entry points.
struct DecodeFailure {
  // Handed to the caller unchanged as the result's error text.
  std::string what;
};

// Being noreturn lets value-returning readers such as ReadInt32 end in a call to it.
[[noreturn]] void Fail(std::string what) { throw DecodeFailure{std::move(what)}; }

// Valid exactly when the value is in the enumeration's wire table (Messages.hpp).
template <class E>
constexpr auto& ValuesOf() {
  // A new enumeration needs its own branch here: a type that is not named falls through to the
  // refusal table and would be checked against the wrong values.
  if constexpr (std::is_same_v<E, ClientOp>)
    return kClientOpValues;
  else if constexpr (std::is_same_v<E, ServerOp>)
    return kServerOpValues;
  else if constexpr (std::is_same_v<E, RpcTarget>)
    return kRpcTargetValues;
  else if constexpr (std::is_same_v<E, ConnectFailure>)
    return kConnectFailureValues;
  else if constexpr (std::is_same_v<E, JoinFailure>)
    return kJoinFailureValues;
  else
    return kRefusalValues;
}

// Compares with each table entry rather than a range, so gaps between the values are refused too.
template <class E>
constexpr bool EnumValid(uint8_t v) {
  for (const auto& e : ValuesOf<E>())
    if (static_cast<uint8_t>(e.value) == v) return true;
  return false;
}

// A value outside its table gives "?", so the result is never null.
template <class E>
const char* EnumName(E value) {
  for (const auto& e : ValuesOf<E>())
    if (e.value == value) return e.name;
  return "?";
}

// Shifting gives big-endian order on any host: 0x3f800000, the bits of 1.0f, becomes 3f 80 00 00.
void PutBE32(char* out, uint32_t v) {
  out[0] = char(v >> 24);
  out[1] = char(v >> 16);
  out[2] = char(v >> 8);
  out[3] = char(v);
}
uint32_t GetBE32(const char* in) {
  // Read as unsigned char, because a signed char of 0x80 or more would be sign-extended and spoil
  // the higher bytes.
  auto b = reinterpret_cast<const unsigned char*>(in);
  return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
}
uint32_t FloatBits(float f) {
  uint32_t u;
  // Copies the bit pattern; a pointer cast between the two types would be undefined behaviour.
  std::memcpy(&u, &f, 4);
  return u;
}
float BitsFloat(uint32_t u) {
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

// ---- writing --------------------------------------------------------------------------------

// msgpack-cxx packs a float or double that holds a whole number as an integer; the wire keeps
// int, float and double apart, so floats are written by hand (float 32: 0xca, float 64: 0xcb).
// Appends to a caller's byte vector, so that a sender can reuse one buffer for every message.
struct ByteSink {
  // Only a reference, so the vector must outlive the sink and any packer over it.
  std::vector<uint8_t>& out;
  void write(const char* p, size_t n) {
    out.insert(out.end(), reinterpret_cast<const uint8_t*>(p), reinterpret_cast<const uint8_t*>(p) + n);
  }
};

// Keeps its own reference to the sink so that hand-written floats land in the same byte stream, in
// order with what the base class writes.
struct Packer : msgpack::packer<ByteSink> {
  explicit Packer(ByteSink& b) : msgpack::packer<ByteSink>(b), sb(b) {}
  void Float32(float f) {
    // 1.5f goes out as ca 3f c0 00 00.
    char buf[5] = {char(0xca)};
    PutBE32(buf + 1, FloatBits(f));
    sb.write(buf, 5);
  }
  void Float64(double d) {
    uint64_t u;
    std::memcpy(&u, &d, 8);
    char buf[9] = {char(0xcb)};
    // High half first, which makes the eight bytes big-endian as a whole: 1.0 becomes cb 3f f0 and
    // six zero bytes.
    PutBE32(buf + 1, uint32_t(u >> 32));
    PutBE32(buf + 5, uint32_t(u));
    sb.write(buf, 9);
  }
  ByteSink& sb;
};

void PackFloats(Packer& pk, int8_t type, std::initializer_list<float> fs) {
  // Room for four floats at most; a caller with more would overrun it.
  char buf[16];
  size_t n = 0;
  for (float f : fs) {
    PutBE32(buf + n, FloatBits(f));
    n += 4;
  }
  pk.pack_ext(n, type);
  pk.pack_ext_body(buf, n);
}

void PackString(Packer& pk, const std::string& s) {
  // The length is in bytes, not characters, and has to match the body that follows.
  pk.pack_str(uint32_t(s.size()));
  pk.pack_str_body(s.data(), uint32_t(s.size()));
}

// Each alternative gets a distinct wire form, so ReadValue can restore the same alternative from
// the msgpack type alone. A change here needs its counterpart there.
void PackValue(Packer& pk, const Value& v) {
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, Null>) {
          pk.pack_nil();
        } else if constexpr (std::is_same_v<T, int32_t>) {
          // msgpack picks the shortest form, so 5 takes one byte and 200 takes two (cc c8);
          // ReadInt32 accepts any width whose value fits.
          pk.pack_int32(x);
        } else if constexpr (std::is_same_v<T, float>) {
          pk.Float32(x);
        } else if constexpr (std::is_same_v<T, double>) {
          pk.Float64(x);
        } else if constexpr (std::is_same_v<T, std::string>) {
          PackString(pk, x);
        } else if constexpr (std::is_same_v<T, bool>) {
          if (x)
            pk.pack_true();
          else
            pk.pack_false();
        } else if constexpr (std::is_same_v<T, PlayerRef>) {
          char buf[4];
          // The cast keeps the bits, so a negative actor survives the trip: -1 travels as ff ff ff
          // ff and ReadValue casts it back.
          PutBE32(buf, uint32_t(x.actor));
          pk.pack_ext(4, kExtPlayer);
          pk.pack_ext_body(buf, 4);
        } else if constexpr (std::is_same_v<T, IntArray>) {
          // Integer arrays are the one array form a value has, which is why ReadValue takes any
          // array as integers.
          pk.pack_array(uint32_t(x.size()));
          for (int32_t i : x) pk.pack_int32(i);
        } else if constexpr (std::is_same_v<T, Vector3>) {
          PackFloats(pk, kExtVector3, {x.x, x.y, x.z});
        } else if constexpr (std::is_same_v<T, Quaternion>) {
          PackFloats(pk, kExtQuaternion, {x.x, x.y, x.z, x.w});
        }
      },
      v);
}

// Counts the fields of a record so that its array header can be written first.
struct Counter {
  uint32_t n = 0;
  template <class T>
  void operator()(const T&) {
    // Does not descend, so a nested record or a list of 300 entries still counts as one field,
    // matching the one array slot it fills.
    ++n;
  }
};

// Writes each field as exactly one msgpack object. Every overload has a counterpart in Reader; if
// the two disagree about a type, messages stop decoding.
struct Writer {
  Packer& pk;

  void operator()(int32_t v) { pk.pack_int32(v); }
  void operator()(uint32_t v) { pk.pack_uint32(v); }
  void operator()(double v) { pk.Float64(v); }
  void operator()(bool v) {
    if (v)
      pk.pack_true();
    else
      pk.pack_false();
  }
  void operator()(const std::string& v) { PackString(pk, v); }
  void operator()(const Value& v) { PackValue(pk, v); }
  // Goes through Value to share its extension form. Without this overload the record template
  // would match and, finding no field list, write an empty array.
  void operator()(const Vector3& v) { PackValue(pk, Value(v)); }
  void operator()(const Quaternion& v) { PackValue(pk, Value(v)); }
  // Travels as its number; the reader looks that number up in the enumeration's table again.
  template <class E>
  requires std::is_enum_v<E>
  void operator()(E e) { pk.pack_uint8(static_cast<uint8_t>(e)); }
  // Keys and values alternate after the map header, in the table's own iteration order.
  void operator()(const Table& t) {
    pk.pack_map(uint32_t(t.size()));
    for (const auto& [k, v] : t) {
      PackString(pk, k);
      PackValue(pk, v);
    }
  }
  void operator()(const ValueList& l) {
    pk.pack_array(uint32_t(l.size()));
    for (const auto& v : l) PackValue(pk, v);
  }
  void operator()(const std::vector<std::string>& l) {
    pk.pack_array(uint32_t(l.size()));
    for (const auto& s : l) PackString(pk, s);
  }
  template <class R>
  requires std::is_class_v<R>
  void operator()(const std::vector<R>& l);
  template <class R>
  requires std::is_class_v<R>
  void operator()(const R& r);
};

// ---- reading --------------------------------------------------------------------------------

class Reader {
 public:
  // Keeps a pointer to the array's elements instead of copying them, so the zone that holds the
  // object tree must stay uncleared while the reader is in use.
  Reader(const msgpack::object& o, const DecodeLimits& limits, const char* what) : limits_(limits) {
    if (o.type != msgpack::type::ARRAY) Fail(std::string(what) + ": not an array");
    items_ = o.via.array.ptr;
    size_ = o.via.array.size;
  }

  uint32_t Size() const { return size_; }
  // The count must match exactly. Extra fields are refused as well as missing ones, so adding a
  // field to a record breaks peers that lack it.
  void Expect(uint32_t count, const char* what) {
    if (size_ != count)
      Fail(std::string(what) + ": " + std::to_string(size_) + " fields, expected " + std::to_string(count));
  }
  // Consumes one element per call; the field order in Fields is what pairs elements with members.
  const msgpack::object& Next() {
    if (pos_ >= size_) Fail("missing field");
    return items_[pos_++];
  }

  void operator()(int32_t& v) { v = ReadInt32(Next()); }
  void operator()(uint32_t& v) {
    const auto& o = Next();
    // msgpack files non-negative integers under POSITIVE_INTEGER whatever their width, so this
    // test also turns away negative numbers.
    if (o.type != msgpack::type::POSITIVE_INTEGER || o.via.u64 > std::numeric_limits<uint32_t>::max())
      Fail("expected unsigned 32-bit integer");
    v = uint32_t(o.via.u64);
  }
  void operator()(double& v) {
    const auto& o = Next();
    // msgpack widens a float 32 into the same f64 member, so both widths can be read from it.
    // Integers are refused, even whole numbers.
    if (o.type == msgpack::type::FLOAT64 || o.type == msgpack::type::FLOAT32)
      v = o.via.f64;
    else
      Fail("expected float");
    if (!std::isfinite(v)) Fail("time or number not finite");
  }
  void operator()(bool& v) {
    const auto& o = Next();
    if (o.type != msgpack::type::BOOLEAN) Fail("expected bool");
    v = o.via.boolean;
  }
  void operator()(std::string& v) { v = ReadString(Next()); }
  void operator()(Value& v) { v = ReadValue(Next()); }
  void operator()(Vector3& v) {
    Value x = ReadValue(Next());
    if (!std::holds_alternative<Vector3>(x)) Fail("expected vector3");
    v = std::get<Vector3>(x);
  }
  void operator()(Quaternion& v) {
    Value x = ReadValue(Next());
    if (!std::holds_alternative<Quaternion>(x)) Fail("expected quaternion");
    v = std::get<Quaternion>(x);
  }
  template <class E>
  requires std::is_enum_v<E>
  void operator()(E& e) {
    const auto& o = Next();
    // The range test comes before the narrowing cast; otherwise 257 would wrap to 1 and could pass
    // as a valid value.
    if (o.type != msgpack::type::POSITIVE_INTEGER || o.via.u64 > 255 || !EnumValid<E>(uint8_t(o.via.u64)))
      Fail("bad enumeration value");
    e = static_cast<E>(o.via.u64);
  }
  void operator()(Table& t) {
    const auto& o = Next();
    if (o.type != msgpack::type::MAP) Fail("expected table");
    if (o.via.map.size > limits_.maxTableEntries) Fail("table too large");
    t.clear();
    for (uint32_t i = 0; i < o.via.map.size; ++i) {
      std::string key = ReadString(o.via.map.ptr[i].key);
      // A repeated key fails the whole message rather than letting the first or last entry win
      // silently.
      if (!t.emplace(std::move(key), ReadValue(o.via.map.ptr[i].val)).second) Fail("duplicate table key");
    }
  }
  void operator()(ValueList& l) {
    const auto& o = Next();
    CheckArray(o, limits_.maxListEntries, "value list");
    // Clearing keeps the capacity, which is what makes the list handed over in DecodeAlternative
    // worth reusing. The reserve comes after the length check, so its size is bounded.
    l.clear();
    l.reserve(o.via.array.size);
    for (uint32_t i = 0; i < o.via.array.size; ++i) l.push_back(ReadValue(o.via.array.ptr[i]));
  }
  void operator()(std::vector<std::string>& l) {
    const auto& o = Next();
    CheckArray(o, limits_.maxListEntries, "string list");
    l.clear();
    for (uint32_t i = 0; i < o.via.array.size; ++i) l.push_back(ReadString(o.via.array.ptr[i]));
  }
  template <class R>
  requires std::is_class_v<R>
  void operator()(std::vector<R>& l);
  template <class R>
  requires std::is_class_v<R>
  void operator()(R& r);

 private:
  static void CheckArray(const msgpack::object& o, size_t max, const char* what) {
    if (o.type != msgpack::type::ARRAY) Fail(std::string("expected ") + what);
    if (o.via.array.size > max) Fail(std::string(what) + " too long");
  }
  static int32_t ReadInt32(const msgpack::object& o) {
    if (o.type == msgpack::type::POSITIVE_INTEGER) {
      // msgpack stores integers by sign, so each sign needs only one bound: 2147483648 is refused
      // here, while -2147483648 passes below.
      if (o.via.u64 > uint64_t(std::numeric_limits<int32_t>::max())) Fail("integer out of range");
      return int32_t(o.via.u64);
    }
    if (o.type == msgpack::type::NEGATIVE_INTEGER) {
      if (o.via.i64 < std::numeric_limits<int32_t>::min()) Fail("integer out of range");
      return int32_t(o.via.i64);
    }
    Fail("expected integer");
  }
  std::string ReadString(const msgpack::object& o) const {
    if (o.type != msgpack::type::STR) Fail("expected string");
    if (o.via.str.size > limits_.maxStringBytes) Fail("string too long");
    // Copies the bytes out, so the string outlives the zone.
    return std::string(o.via.str.ptr, o.via.str.size);
  }
  // Up to four components, on the stack: stream records carry these many times a second.
  static std::array<float, 4> ReadFloats(const msgpack::object& o, size_t count) {
    // The size must be exact: 12 bytes for three components, 16 for four. This check keeps the
    // loop below inside the body.
    if (o.via.ext.size != count * 4) Fail("bad extension size");
    const char* p = o.via.ext.data();
    std::array<float, 4> fs{};
    for (size_t i = 0; i < count; ++i) {
      fs[i] = BitsFloat(GetBE32(p + 4 * i));
      // Stricter than plain float values: NaN or infinity in a vector or quaternion fails the
      // message.
      if (!std::isfinite(fs[i])) Fail("vector component not finite");
    }
    return fs;
  }
  // The inverse of PackValue. Maps and binary data reach the default branch and are refused, so a
  // value cannot hold a table.
  Value ReadValue(const msgpack::object& o) const {
    switch (o.type) {
      case msgpack::type::NIL:
        return Null{};
      case msgpack::type::BOOLEAN:
        return o.via.boolean;
      case msgpack::type::POSITIVE_INTEGER:
      case msgpack::type::NEGATIVE_INTEGER:
        return ReadInt32(o);
      case msgpack::type::FLOAT32:
        return float(o.via.f64);  // non-finite ones are decoded; each receiver decides (IsFinite)
      case msgpack::type::FLOAT64:
        return o.via.f64;
      case msgpack::type::STR:
        return ReadString(o);
      case msgpack::type::ARRAY: {
        CheckArray(o, limits_.maxListEntries, "int array");
        IntArray a(o.via.array.size);
        // Elements must be integers, which also rules out nested arrays.
        for (uint32_t i = 0; i < o.via.array.size; ++i) a[i] = ReadInt32(o.via.array.ptr[i]);
        return a;
      }
      case msgpack::type::EXT: {
        switch (o.via.ext.type()) {
          case kExtPlayer:
            // Checked before GetBE32, which reads four bytes without looking at the size.
            if (o.via.ext.size != 4) Fail("bad player reference");
            return PlayerRef{int32_t(GetBE32(o.via.ext.data()))};
          case kExtVector3: {
            auto f = ReadFloats(o, 3);
            return Vector3{f[0], f[1], f[2]};
          }
          case kExtQuaternion: {
            auto f = ReadFloats(o, 4);
            return Quaternion{f[0], f[1], f[2], f[3]};
          }
          default:
            Fail("unknown value extension");
        }
      }
      default:
        Fail("unsupported value type");
    }
  }

  // A reference, so the caller's limits must outlive the reader and its sub-readers.
  const DecodeLimits& limits_;
  const msgpack::object* items_ = nullptr;
  uint32_t size_ = 0;
  uint32_t pos_ = 0;

  friend struct RecordReader;
};

// ---- the records: one field list serves reading, writing and counting ----------------------

template <class IO, class M>
void Fields(IO&, M&) {}  // messages without fields

// The order of the io calls is the wire order, so both ends must change together. A record without
// an overload of its own still compiles: it falls to the empty template above and travels as an
// array with no fields.
template <class IO>
void Fields(IO& io, RoomOptions& m) {
  io(m.maxPlayers);
  io(m.visible);
  io(m.open);
  io(m.customProperties);
  io(m.lobbyProperties);
  io(m.cleanupCacheOnLeave);
}
template <class IO>
void Fields(IO& io, PlayerInfo& m) {
  io(m.actor);
  io(m.nickname);
  io(m.properties);
}
template <class IO>
void Fields(IO& io, RoomInfo& m) {
  io(m.name);
  io(m.playerCount);
  io(m.maxPlayers);
  io(m.open);
  io(m.visible);
  io(m.properties);
}
// Expect compares the field count before any field is read, so a Connect with a different count
// fails to decode before its protocolVersion can be looked at.
template <class IO>
void Fields(IO& io, Connect& m) {
  io(m.protocolVersion);
  io(m.appId);
  io(m.gameVersion);
  io(m.nickname);
}
template <class IO>
void Fields(IO& io, SetNickname& m) {
  io(m.nickname);
}
template <class IO>
void Fields(IO& io, JoinOrCreate& m) {
  io(m.roomName);
  io(m.options);
  io(m.create);
}
template <class IO>
void Fields(IO& io, SetProperties& m) {
  io(m.actor);
  io(m.changes);
  io(m.expected);
}
template <class IO>
void Fields(IO& io, SetMaster& m) {
  io(m.actor);
}
template <class IO>
void Fields(IO& io, Instantiate& m) {
  io(m.viewId);
  io(m.templateName);
  io(m.position);
  io(m.rotation);
  io(m.data);
}
template <class IO>
void Fields(IO& io, Destroy& m) {
  io(m.viewId);
}
template <class IO>
void Fields(IO& io, RpcCall& m) {
  io(m.viewId);
  io(m.method);
  io(m.target);
  io(m.params);
}
template <class IO>
void Fields(IO& io, StreamUpdate& m) {
  io(m.viewId);
  io(m.sequence);
  io(m.sendTime);
  io(m.values);
}
template <class IO>
void Fields(IO& io, Ping& m) {
  io(m.clientTime);
}

template <class IO>
void Fields(IO& io, Connected& m) {
  io(m.serverTime);
  io(m.region);
}
template <class IO>
void Fields(IO& io, ConnectFailed& m) {
  io(m.code);
  io(m.reason);
}
template <class IO>
void Fields(IO& io, LobbyStats& m) {
  io(m.playersOnline);
  io(m.rooms);
}
template <class IO>
void Fields(IO& io, RoomList& m) {
  io(m.replace);
  io(m.rooms);
  io(m.removed);
  io(m.more);
}
template <class IO>
void Fields(IO& io, Instantiated& m) {
  io(m.viewId);
  io(m.owner);
  io(m.templateName);
  io(m.position);
  io(m.rotation);
  io(m.data);
  io(m.serverTime);
}
// The longest message here: 13 fields and the opcode make 14 elements. A one-byte array header
// holds at most 15, and PeekOpcode recognises only that header, so there is room for one more
// field.
template <class IO>
void Fields(IO& io, Joined& m) {
  io(m.roomName);
  io(m.created);
  io(m.localActor);
  io(m.masterActor);
  io(m.maxPlayers);
  io(m.open);
  io(m.visible);
  io(m.cleanupCacheOnLeave);
  io(m.lobbyProperties);
  io(m.properties);
  io(m.players);
  io(m.instantiations);
  io(m.serverTime);
}
template <class IO>
void Fields(IO& io, JoinFailed& m) {
  io(m.code);
  io(m.creating);
  io(m.reason);
}
template <class IO>
void Fields(IO& io, PlayerJoined& m) {
  io(m.player);
}
template <class IO>
void Fields(IO& io, PlayerLeft& m) {
  io(m.actor);
  io(m.timedOut);
}
template <class IO>
void Fields(IO& io, MasterSwitched& m) {
  io(m.newMaster);
  io(m.previousMaster);
}
template <class IO>
void Fields(IO& io, PropertiesChanged& m) {
  io(m.actor);
  io(m.sender);
  io(m.changes);
}
template <class IO>
void Fields(IO& io, Destroyed& m) {
  io(m.viewId);
  io(m.sender);
}
template <class IO>
void Fields(IO& io, RpcRelayed& m) {
  io(m.sender);
  io(m.viewId);
  io(m.method);
  io(m.params);
  io(m.serverTime);
}
// The `values` member is the list whose storage DecodeAlternative carries over from a reused
// message.
template <class IO>
void Fields(IO& io, StreamRelayed& m) {
  io(m.sender);
  io(m.viewId);
  io(m.sequence);
  io(m.sendTime);
  io(m.values);
}
template <class IO>
void Fields(IO& io, Pong& m) {
  io(m.clientTime);
  io(m.serverTime);
}
template <class IO>
void Fields(IO& io, Refused& m) {
  io(m.request);
  io(m.code);
  io(m.reason);
}
template <class IO>
void Fields(IO& io, Disconnected& m) {
  io(m.reason);
}
template <class IO>
void Fields(IO& io, Redirected& m) {
  io(m.roomName);
  io(m.port);
  io(m.host);
}

template <class R>
uint32_t FieldCount(const R& r) {
  Counter c;
  // Fields takes a mutable reference for the reader's sake; the cast is harmless because Counter
  // does not write. The result depends on the type, not on the contents.
  Fields(c, const_cast<R&>(r));
  return c.n;
}

template <class R>
requires std::is_class_v<R>
void Writer::operator()(const R& r) {
  // A nested record has the same shape as a message but no opcode, so its header counts the fields
  // alone.
  pk.pack_array(FieldCount(r));
  Fields(*this, const_cast<R&>(r));
}
template <class R>
requires std::is_class_v<R>
void Writer::operator()(const std::vector<R>& l) {
  pk.pack_array(uint32_t(l.size()));
  for (const auto& r : l) (*this)(r);
}

template <class R>
requires std::is_class_v<R>
void Reader::operator()(R& r) {
  // The sub-reader has its own position, so the nested record uses up one element of the outer
  // array however many fields it has.
  Reader sub(Next(), limits_, "record");
  sub.Expect(FieldCount(r), "record");
  Fields(sub, r);
}
template <class R>
requires std::is_class_v<R>
void Reader::operator()(std::vector<R>& l) {
  const auto& o = Next();
  // Lists of records have a limit of their own, apart from the one for value and string lists.
  CheckArray(o, limits_.maxRoomListEntries, "record list");
  l.clear();
  l.reserve(o.via.array.size);
  for (uint32_t i = 0; i < o.via.array.size; ++i) {
    R r{};
    Reader sub(o.via.array.ptr[i], limits_, "record");
    sub.Expect(FieldCount(r), "record");
    Fields(sub, r);
    l.push_back(std::move(r));
  }
}

// Appends to `out` without clearing it. A message with one field becomes 92, the opcode, then that
// field.
template <class Variant>
void EncodeVariant(const Variant& message, std::vector<uint8_t>& out) {
  ByteSink sink{out};
  Packer pk(sink);
  std::visit(
      [&](const auto& m) {
        pk.pack_array(1 + FieldCount(m));
        pk.pack_uint8(static_cast<uint8_t>(std::decay_t<decltype(m)>::op));
        Writer w{pk};
        // The cast is needed for the same reason as in FieldCount; Writer only reads the members.
        Fields(w, const_cast<std::decay_t<decltype(m)>&>(m));
      },
      message);
}

// Builds the alternative whose opcode matches, by walking the variant's types.
template <class Variant, size_t I = 0>
bool DecodeAlternative(uint8_t op, Reader& r, Variant& out) {
  if constexpr (I < std::variant_size_v<Variant>) {
    using M = std::variant_alternative_t<I, Variant>;
    if (static_cast<uint8_t>(M::op) == op) {
      M m{};
      // A value list already held by `out` (a message of the same kind handed back) keeps its
      // capacity: the reader clears it before filling it.
      if constexpr (requires { m.values.clear(); })
        if (auto* held = std::get_if<M>(&out)) m.values = std::move(held->values);
      // The reader's size covers the whole message array, including the opcode already taken by
      // DecodeVariant, hence the extra one.
      r.Expect(1 + FieldCount(m), OpName(M::op));
      Fields(r, m);
      // Assigned after all fields have been read, so `out` never holds a half-filled message.
      out = std::move(m);
      return true;
    }
    return DecodeAlternative<Variant, I + 1>(op, r, out);
  } else {
    // No alternative has this opcode; DecodeVariant reports it as an unknown operation.
    return false;
  }
}

// msgpack's unpack builds a new parser for every message, and the parser's two stacks allocate
// each time. This is the same parser (msgpack's object builder under its limits) kept per thread
// and limits, re-initialised for each message, so its stacks keep their capacity.
class ReusedParser {
  using Visitor = msgpack::v2::detail::create_object_visitor;

 public:
  // The parser of this thread for `limit` (made on first use).
  static ReusedParser& For(const msgpack::unpack_limit& limit) {
    // Parsers stay until the thread ends, one for each distinct set of limits. Holding them by
    // pointer keeps returned references valid when the vector grows.
    thread_local std::vector<std::unique_ptr<ReusedParser>> parsers;
    for (auto& p : parsers)
      if (p->Same(limit)) return *p;
    parsers.push_back(std::make_unique<ReusedParser>(limit));
    return *parsers.back();
  }

  // Without a reference function msgpack copies string and extension bodies into the zone, so the
  // objects do not point into the caller's bytes.
  explicit ReusedParser(const msgpack::unpack_limit& limit) : limit_(limit), visitor_(nullptr, nullptr, limit) {}
  // helper_ is bound to this object's visitor_, so a copy would drive the visitor of the original.
  ReusedParser(const ReusedParser&) = delete;
  ReusedParser& operator=(const ReusedParser&) = delete;

  // As msgpack::unpack(zone, data, len, off, nullptr, nullptr, limit): the object at `off`, with
  // `off` moved past it; throws msgpack's errors.
  msgpack::object Unpack(msgpack::zone& zone, const char* data, size_t len, size_t& off) {
    // An earlier message may have thrown halfway through an object; this puts the parser back at
    // the start of one.
    helper_.init();
    visitor_.set_zone(zone);
    visitor_.set_referenced(false);
    if (len <= off) visitor_.insufficient_bytes(off, off);
    size_t next = off;
    msgpack::v2::parse_return ret = helper_.execute(data, len, next);
    // On a truncated object `off` moves before the error is thrown, so a caller cannot resume from
    // it after a failure.
    if (ret == msgpack::v2::PARSE_CONTINUE || ret == msgpack::v2::PARSE_SUCCESS) off = next;
    if (ret == msgpack::v2::PARSE_CONTINUE) visitor_.insufficient_bytes(next - 1, next);
    return visitor_.data();
  }

 private:
  bool Same(const msgpack::unpack_limit& l) const {
    // All six limits must agree, or a message would be parsed under another caller's bounds.
    return l.array() == limit_.array() && l.map() == limit_.map() && l.str() == limit_.str() &&
           l.bin() == limit_.bin() && l.ext() == limit_.ext() && l.depth() == limit_.depth();
  }

  msgpack::unpack_limit limit_;
  // Declared before helper_, which takes a reference to it during construction.
  Visitor visitor_;
  msgpack::v2::detail::parse_helper<Visitor> helper_{visitor_};
};

// Decodes the message at `offset` and moves `offset` past it; `whole` asks that it end the bytes.
template <class Variant>
Decoded<Variant> DecodeVariant(std::span<const uint8_t> bytes, size_t& offset, bool whole, const DecodeLimits& limits,
                               Variant reuse = {}) {
  Decoded<Variant> result;
  if (offset >= bytes.size()) {
    result.error = "empty message";
    return result;
  }
  // With several messages in a packet the length of this one is unknown until it is parsed, so
  // that case is checked after Unpack instead.
  if (whole && bytes.size() - offset > limits.maxMessageBytes) {
    result.error = "message of " + std::to_string(bytes.size() - offset) + " bytes exceeds " +
                   std::to_string(limits.maxMessageBytes);
    return result;
  }
  try {
    // Caps instead of truncating: a plain cast would turn a limit of 2^32 into 0.
    auto clampU32 = [](size_t v) { return uint32_t(std::min<size_t>(v, 0xffffffffu)); };
    // msgpack has a single array limit for the message itself, its records and its lists, so it
    // gets the largest one, and at least 32 to leave room for the fields. Reader applies the
    // narrower limits afterwards.
    size_t listMax = std::max({limits.maxListEntries, limits.maxRoomListEntries, size_t(32)});
    // Binary data gets no bytes. Extensions get 17 because msgpack counts the type byte with the
    // body: 1 + 16 for a quaternion. Nesting stops at depth 12.
    msgpack::unpack_limit limit(clampU32(listMax), clampU32(limits.maxTableEntries), clampU32(limits.maxStringBytes), 0,
                                17, 12);
    const size_t begin = offset;
    // One zone per thread, cleared per message: its first chunk serves every small message, so
    // decoding does not allocate for msgpack's own objects.
    thread_local msgpack::zone zone;
    // Ends the life of the previous message's objects, which is why Reader copies everything it
    // returns.
    zone.clear();
    msgpack::object root =
        ReusedParser::For(limit).Unpack(zone, reinterpret_cast<const char*>(bytes.data()), bytes.size(), offset);
    if (whole && offset != bytes.size()) Fail("trailing bytes after message");
    if (offset - begin > limits.maxMessageBytes)
      Fail("message of " + std::to_string(offset - begin) + " bytes exceeds " + std::to_string(limits.maxMessageBytes));
    Reader r(root, limits, "message");
    if (r.Size() < 1) Fail("message without opcode");
    const auto& opObject = r.Next();
    if (opObject.type != msgpack::type::POSITIVE_INTEGER || opObject.via.u64 > 255) Fail("bad opcode");
    uint8_t op = uint8_t(opObject.via.u64);
    // Passing the old message in lets its list storage be reused when the opcode matches; a
    // message of another kind is simply replaced.
    Variant message = std::move(reuse);
    if (!DecodeAlternative(op, r, message)) Fail("unknown operation " + std::to_string(op));
    result.message = std::move(message);
  } catch (const DecodeFailure& f) {
    // DecodeFailure does not derive from std::exception, so it needs its own handler to keep its
    // text.
    result.error = f.what;
  } catch (const std::exception& e) {
    result.error = std::string("malformed msgpack: ") + e.what();
  } catch (...) {
    result.error = "malformed message";
  }
  return result;
}

}  // namespace

std::vector<uint8_t> Encode(const ClientMessage& message) {
  std::vector<uint8_t> out;
  EncodeVariant(message, out);
  return out;
}
std::vector<uint8_t> Encode(const ServerMessage& message) {
  std::vector<uint8_t> out;
  EncodeVariant(message, out);
  return out;
}
// Bytes already in `out` stay, so several messages can be packed one after another and read back
// with the At functions.
void EncodeAppend(const ClientMessage& message, std::vector<uint8_t>& out) { EncodeVariant(message, out); }
void EncodeAppend(const ServerMessage& message, std::vector<uint8_t>& out) { EncodeVariant(message, out); }

// The bytes must hold exactly one message; anything after it is an error.
Decoded<ClientMessage> DecodeClientMessage(std::span<const uint8_t> bytes, const DecodeLimits& limits) {
  size_t offset = 0;
  return DecodeVariant<ClientMessage>(bytes, offset, true, limits);
}
Decoded<ServerMessage> DecodeServerMessage(std::span<const uint8_t> bytes, const DecodeLimits& limits) {
  size_t offset = 0;
  return DecodeVariant<ServerMessage>(bytes, offset, true, limits);
}
// To read a packet, call this while `offset` is below the packet size and stop at the first error;
// calling it at the end gives "empty message".
Decoded<ClientMessage> DecodeClientMessageAt(std::span<const uint8_t> packet, size_t& offset,
                                             const DecodeLimits& limits) {
  return DecodeVariant<ClientMessage>(packet, offset, false, limits);
}
Decoded<ServerMessage> DecodeServerMessageAt(std::span<const uint8_t> packet, size_t& offset,
                                             const DecodeLimits& limits) {
  return DecodeVariant<ServerMessage>(packet, offset, false, limits);
}
// `reuse` is used up even when decoding fails, so take the next one from the result.
Decoded<ServerMessage> DecodeServerMessageAt(std::span<const uint8_t> packet, size_t& offset,
                                             const DecodeLimits& limits, ServerMessage&& reuse) {
  return DecodeVariant<ServerMessage>(packet, offset, false, limits, std::move(reuse));
}

// Measures by really packing into a temporary buffer, so it cannot drift from the encoder: 5 gives
// 1, "ab" gives 3, and a Vector3 gives 15 (3 of header, 12 of body).
size_t EncodedSize(const Value& v) {
  std::vector<uint8_t> out;
  ByteSink sink{out};
  Packer pk(sink);
  PackValue(pk, v);
  return out.size();
}

// A string value packs just like a table key, so this is one table entry's size, without the map
// header.
size_t EncodedSize(const std::string& key, const Value& v) { return EncodedSize(Value(key)) + EncodedSize(v); }

uint8_t PeekOpcode(std::span<const uint8_t> bytes) {
  // fixarray header then a positive fixint or uint8 opcode: what Encode writes.
  if (bytes.size() < 2 || (bytes[0] & 0xf0) != 0x90) return 0;
  // Values below 0x80 are their own byte, so 92 05 gives 5; larger ones follow a cc marker, so 92
  // cc 90 gives 144. The opcode is not checked against a table, and 0 means that none could be
  // read.
  if (bytes[1] < 0x80) return bytes[1];
  if (bytes[1] == 0xcc && bytes.size() >= 3) return bytes[2];
  return 0;
}

const char* OpName(ClientOp op) { return EnumName(op); }
const char* OpName(ServerOp op) { return EnumName(op); }
const char* RefusalName(Refusal code) { return EnumName(code); }

}  // namespace protocol::rooms
