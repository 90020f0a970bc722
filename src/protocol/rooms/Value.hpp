#pragma once
// The typed values that room and player tables, remote-call parameters, stream records and
// creation data carry on the wire. Shared verbatim by client and server.
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace protocol::rooms {

struct Vector3 {
  float x = 0, y = 0, z = 0;
  bool operator==(const Vector3&) const = default;
};

struct Quaternion {
  float x = 0, y = 0, z = 0, w = 1;
  bool operator==(const Quaternion&) const = default;
};

// A player of the room, transmitted as its actor number.
struct PlayerRef {
  int32_t actor = 0;
  bool operator==(const PlayerRef&) const = default;
};

using Null = std::monostate;
using IntArray = std::vector<int32_t>;

// Alternative order is part of the wire contract (see ValueKind); append only.
using Value = std::variant<Null, int32_t, float, double, std::string, bool, PlayerRef, IntArray, Vector3, Quaternion>;

enum class ValueKind : uint8_t { Null, Int, Float, Double, String, Bool, Player, IntArray, Vector3, Quaternion };

inline ValueKind KindOf(const Value& v) { return static_cast<ValueKind>(v.index()); }
const char* KindName(ValueKind kind);

// String keys to values, ordered by key so that encoding and iteration are deterministic.
using Table = std::map<std::string, Value>;

// Ordered values: remote-call parameters, stream records, creation data.
using ValueList = std::vector<Value>;

// False for a float, double, vector or quaternion with a NaN or infinite part. Such values are
// never stored or relayed: a room's tables and streams carry finite numbers only.
bool IsFinite(const Value& v);
bool AllFinite(const ValueList& l);
bool AllFinite(const Table& t);

// Readable form for logs and test failures, e.g. {GameStatus=0, MapName="Dust"}.
std::string ToString(const Value& v);
std::string ToString(const Table& t);

}  // namespace protocol::rooms
