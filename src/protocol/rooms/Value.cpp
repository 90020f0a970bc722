#include "protocol/rooms/Value.hpp"

#include <cstdio>

namespace protocol::rooms {

const char* KindName(ValueKind kind) {
    switch (kind) {
    case ValueKind::Null: return "null";
    case ValueKind::Int: return "int";
    case ValueKind::Float: return "float";
    case ValueKind::Double: return "double";
    case ValueKind::String: return "string";
    case ValueKind::Bool: return "bool";
    case ValueKind::Player: return "player";
    case ValueKind::IntArray: return "int array";
    case ValueKind::Vector3: return "vector3";
    case ValueKind::Quaternion: return "quaternion";
    }
    return "?";
}

namespace {
std::string Num(double d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", d);
    return buf;
}
}  // namespace

std::string ToString(const Value& v) {
    struct V {
        std::string operator()(Null) const { return "null"; }
        std::string operator()(int32_t i) const { return std::to_string(i); }
        std::string operator()(float f) const { return Num(f) + "f"; }
        std::string operator()(double d) const { return Num(d); }
        std::string operator()(const std::string& s) const { return "\"" + s + "\""; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(PlayerRef p) const { return "#" + std::to_string(p.actor); }
        std::string operator()(const IntArray& a) const {
            std::string s = "[";
            for (size_t i = 0; i < a.size(); ++i) s += (i ? ", " : "") + std::to_string(a[i]);
            return s + "]";
        }
        std::string operator()(const Vector3& q) const { return "(" + Num(q.x) + ", " + Num(q.y) + ", " + Num(q.z) + ")"; }
        std::string operator()(const Quaternion& q) const {
            return "(" + Num(q.x) + ", " + Num(q.y) + ", " + Num(q.z) + ", " + Num(q.w) + ")";
        }
    };
    return std::visit(V{}, v);
}

std::string ToString(const Table& t) {
    std::string s = "{";
    bool first = true;
    for (const auto& [k, v] : t) {
        s += (first ? "" : ", ") + k + "=" + ToString(v);
        first = false;
    }
    return s + "}";
}

}  // namespace protocol::rooms
