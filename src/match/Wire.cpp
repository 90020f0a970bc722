/*
 * Reads integer properties with a fallback and prepares counter increases for the caller to write.
 */
#include "match/Wire.hpp"

namespace wire {

void PutIncrement(platform::Table& changes, const platform::Table& current, const char* key) {
  auto value = platform::GetValue<int32_t>(current, key);
  // Counts from current, so repeating the call before writing adds nothing more.
  changes[key] = platform::ToValue(static_cast<int32_t>(value ? *value + 1 : 1));
}

int ReadInt(const platform::Table& table, const char* key, int fallback) {
  return platform::GetValue<int32_t>(table, key).value_or(fallback);
}

}  // namespace wire
