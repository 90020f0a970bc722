/*
 * Names, checks and prints the values that room messages carry. The finite checks look at
 * floating-point components and pass every other kind; the list and table forms stop at the first
 * failure. Both ToString forms share one visitor, so a value prints the same alone or inside a
 * table.
 */
#include "protocol/rooms/Value.hpp"

#include <cmath>
#include <sstream>

namespace protocol::rooms {

const char* KindName(ValueKind kind) {
  switch (kind) {
    case ValueKind::Null:
      return "null";
    case ValueKind::Int:
      return "int";
    case ValueKind::Float:
      return "float";
    case ValueKind::Double:
      return "double";
    case ValueKind::String:
      return "string";
    case ValueKind::Bool:
      return "bool";
    case ValueKind::Player:
      return "player";
    case ValueKind::IntArray:
      return "int array";
    case ValueKind::Vector3:
      return "vector3";
    case ValueKind::Quaternion:
      return "quaternion";
  }
  // Reached for a kind that has no case above.
  return "?";
}

bool IsFinite(const Value& v) {
  if (auto f = std::get_if<float>(&v)) return std::isfinite(*f);
  if (auto d = std::get_if<double>(&v)) return std::isfinite(*d);
  if (auto a = std::get_if<Vector3>(&v)) return std::isfinite(a->x) && std::isfinite(a->y) && std::isfinite(a->z);
  if (auto q = std::get_if<Quaternion>(&v))
    return std::isfinite(q->x) && std::isfinite(q->y) && std::isfinite(q->z) && std::isfinite(q->w);
  return true;
}

// An empty list passes, as does an empty table below.
bool AllFinite(const ValueList& l) {
  for (const auto& v : l)
    if (!IsFinite(v)) return false;
  return true;
}

bool AllFinite(const Table& t) {
  for (const auto& [k, v] : t)
    if (!IsFinite(v)) return false;
  return true;
}

namespace {

void Write(std::ostringstream& out, const Value& v) {
  struct V {
    std::ostringstream& o;
    void operator()(Null) const { o << "null"; }
    void operator()(int32_t i) const { o << i; }
    // The suffix tells the two kinds apart: 1.5 prints as 1.5f here and as 1.5 when it is a
    // double.
    void operator()(float f) const { o << f << 'f'; }
    // The stream's default precision keeps six significant digits, so 1234567.0 prints as
    // 1.23457e+06.
    void operator()(double d) const { o << d; }
    void operator()(const std::string& s) const { o << '"' << s << '"'; }
    // Without the words, a stream prints a bool as 1 or 0, which would read as an int.
    void operator()(bool b) const { o << (b ? "true" : "false"); }
    void operator()(PlayerRef p) const { o << '#' << p.actor; }
    void operator()(const IntArray& a) const {
      o << '[';
      for (size_t i = 0; i < a.size(); ++i) o << (i ? ", " : "") << a[i];
      o << ']';
    }
    void operator()(const Vector3& q) const { o << '(' << q.x << ", " << q.y << ", " << q.z << ')'; }
    void operator()(const Quaternion& q) const { o << '(' << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ')'; }
  };
  std::visit(V{out}, v);
}

}  // namespace

std::string ToString(const Value& v) {
  std::ostringstream out;
  Write(out, v);
  return out.str();
}

// Entries follow the table's iteration order, with keys bare and string values quoted: key a
// holding "x" gives {a="x"}, and an empty table gives {}.
std::string ToString(const Table& t) {
  std::ostringstream out;
  out << '{';
  bool first = true;
  for (const auto& [k, v] : t) {
    out << (first ? "" : ", ") << k << '=';
    Write(out, v);
    first = false;
  }
  out << '}';
  return out.str();
}

}  // namespace protocol::rooms
