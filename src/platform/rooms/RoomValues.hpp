#pragma once
// Conversions between the engine's types and the room service's wire values, and typed reads of
// property tables. A value of another type than the reader asks for reads as absent: the game
// never writes one, so a mismatch is a programming error and must not be taken for a value.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.hpp"
#include "protocol/rooms/Value.hpp"

namespace platform {

using protocol::rooms::IntArray;
using protocol::rooms::Null;
using protocol::rooms::PlayerRef;
using protocol::rooms::Table;
using protocol::rooms::Value;
using protocol::rooms::ValueList;

// ---- to the wire ----
inline Value ToValue(int32_t v) { return v; }
inline Value ToValue(float v) { return v; }
inline Value ToValue(double v) { return v; }
inline Value ToValue(bool v) { return v; }
inline Value ToValue(const std::string& v) { return v; }
inline Value ToValue(std::string_view v) { return std::string(v); }
inline Value ToValue(const char* v) { return std::string(v); }
inline Value ToValue(const IntArray& v) { return v; }
inline Value ToValue(PlayerRef v) { return v; }
inline Value ToValue(std::nullptr_t) { return Null{}; }
inline Value ToValue(const Value& v) { return v; }
inline Value ToValue(engine::Vector3 v) { return protocol::rooms::Vector3{v.x, v.y, v.z}; }
inline Value ToValue(engine::Quaternion q) { return protocol::rooms::Quaternion{q.x, q.y, q.z, q.w}; }

// ---- from the wire: false when the value holds another type ----
template <class T>
bool FromValue(const Value& v, T& out) {
  if (auto p = std::get_if<T>(&v)) {
    out = *p;
    return true;
  }
  return false;
}
template <>
inline bool FromValue<engine::Vector3>(const Value& v, engine::Vector3& out) {
  if (auto p = std::get_if<protocol::rooms::Vector3>(&v)) {
    out = engine::Vector3(p->x, p->y, p->z);
    return true;
  }
  return false;
}
template <>
inline bool FromValue<engine::Quaternion>(const Value& v, engine::Quaternion& out) {
  if (auto p = std::get_if<protocol::rooms::Quaternion>(&v)) {
    out = engine::Quaternion(p->x, p->y, p->z, p->w);
    return true;
  }
  return false;
}
template <>
inline bool FromValue<Value>(const Value& v, Value& out) {
  out = v;
  return true;
}

// The value under `key`, or nothing when the key is absent or holds another type.
template <class T>
std::optional<T> GetValue(const Table& table, std::string_view key) {
  auto it = table.find(std::string(key));
  if (it == table.end()) return std::nullopt;
  T out{};
  if (!FromValue(it->second, out)) return std::nullopt;
  return out;
}

inline bool HasKey(const Table& table, std::string_view key) { return table.count(std::string(key)) != 0; }

// Applies a change report: a Null value removes its key.
void ApplyChanges(Table& table, const Table& changes);

}  // namespace platform
