/*
 * Merges a change report into a table key by key; erasing an absent key changes nothing.
 */
#include "platform/rooms/RoomValues.hpp"

namespace platform {

void ApplyChanges(Table& table, const Table& changes) {
  for (const auto& [key, value] : changes) {
    if (std::holds_alternative<Null>(value))
      table.erase(key);
    else
      table[key] = value;
  }
}

}  // namespace platform
