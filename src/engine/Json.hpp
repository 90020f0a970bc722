#pragma once
// JSON of plain records on nlohmann::json. A record declares its fields once with
// VANTRELL_JSON_RECORD(Type, field1, field2, ...); fields missing from a text keep their values,
// and a malformed text changes nothing and reports false — nothing throws past these helpers.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#define VANTRELL_JSON_KEEP_FROM(field) \
  if (auto it = nlohmann_json_j.find(#field); it != nlohmann_json_j.end()) it->get_to(nlohmann_json_t.field);
#define VANTRELL_JSON_RECORD(Type, ...)                                                 \
  inline void to_json(nlohmann::json& nlohmann_json_j, const Type& nlohmann_json_t) {   \
    NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(NLOHMANN_JSON_TO, __VA_ARGS__))            \
  }                                                                                     \
  inline void from_json(const nlohmann::json& nlohmann_json_j, Type& nlohmann_json_t) { \
    NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(VANTRELL_JSON_KEEP_FROM, __VA_ARGS__))     \
  }

namespace engine {

template <class T>
std::string ToJson(const T& record) {
  return nlohmann::json(record).dump();
}

// Reads `text` over `record`. False (record unchanged) when the text is not JSON of that shape.
template <class T>
bool FromJsonOverwrite(std::string_view text, T& record) {
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return false;
  try {
    T copy = record;
    nlohmann::from_json(j, copy);
    record = std::move(copy);
    return true;
  } catch (const nlohmann::json::exception&) {
    return false;
  }
}

}  // namespace engine
