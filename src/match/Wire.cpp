/*
 * Reads typed values out of property tables, with a fallback for absent keys, and prepares counter
 * increases for the caller to write.
 */
#include "match/Wire.hpp"

namespace wire {

void PutIncrement(platform::Table& changes, const platform::Table& current, const char* key) {
  // Adds to `current`, not to `changes`, so repeating a key within one batch still yields a single
  // increase.
  auto value = platform::GetValue<int32_t>(current, key);
  changes[key] = platform::ToValue(static_cast<int32_t>(value ? *value + 1 : 1));
}

int ReadInt(const platform::Table& table, const char* key, int fallback) {
  return platform::GetValue<int32_t>(table, key).value_or(fallback);
}

Team TeamOf(const platform::Table& playerTable, Team fallback) {
  return ToTeam(ReadInt(playerTable, player::Team, Number(fallback)));
}

Team TeamOf(const platform::RoomPlayer& p, Team fallback) { return TeamOf(p.customProperties(), fallback); }

RoundStatus StatusOf(const platform::Table& roomTable, RoundStatus fallback) {
  return static_cast<RoundStatus>(ReadInt(roomTable, room::GameStatus, Number(fallback)));
}

}  // namespace wire
