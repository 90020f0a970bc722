#include "account/QVPlayer.hpp"

#include <algorithm>

#include "engine/App.hpp"
#include "platform/rooms/RoomPlayer.hpp"
#include "platform/rooms/RoomValues.hpp"

namespace Quorvel {

void QVPlayer::OnPlayerPropertiesChanged(const platform::RoomPlayer& player, const platform::Table& changed) {
  if (!player.isLocal()) return;
  const auto kills = platform::GetValue<int32_t>(changed, "Kills");
  if (!kills) return;
  engine::Prefs& prefs = app().prefs;
  const int score = prefs.GetInt(scoreKey, 0);
  const int last = prefs.GetInt(tempKey, 0);
  // A count below the last one is a new match in the same room (or a leftover of an earlier room
  // whose post failed): its kills count from zero, and nothing already counted is taken back.
  const int gained = *kills >= last ? *kills - last : std::max(0, *kills);
  prefs.SetInt(scoreKey, score + gained);
  prefs.SetInt(tempKey, *kills);
}

}  // namespace Quorvel
