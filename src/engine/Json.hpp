#pragma once
// JSON of plain records on nlohmann::json. A record declares its fields once with
// VANTRELL_JSON_RECORD(Type, field1, field2, ...); fields missing from a text keep their values,
// and a malformed text changes nothing and reports false — nothing throws past these helpers.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#define VANTRELL_JSON_RECORD(Type, ...) NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Type, __VA_ARGS__)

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
