#pragma once
// The remembered login method, kept under "#ap" through Storage: 1 = custom identifier (the
// device-bound id), 2 = the platform's sign-in service.
#include <nlohmann/json.hpp>

namespace Quorvel {

struct AuthParams {
  int type = 0;
  int Info() const { return type; }
};

inline void to_json(nlohmann::json& j, const AuthParams& p) { j = nlohmann::json{{"type", p.type}}; }
inline void from_json(const nlohmann::json& j, AuthParams& p) { j.at("type").get_to(p.type); }

}  // namespace Quorvel
