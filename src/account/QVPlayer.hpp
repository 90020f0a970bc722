#pragma once
// Counts the local player's kills in a match into the score kept on the device ("#score_"), which
// the menu posts to the leaderboard statistics when it starts.
#include "engine/Component.hpp"
#include "platform/rooms/RoomCallbacks.hpp"

namespace Quorvel {

class QVPlayer : public engine::Component, public platform::RoomCallbacks {
 public:
  static constexpr const char* scoreKey = "#score_";
  static constexpr const char* tempKey = "#temp_Score";

  void OnPlayerPropertiesChanged(const platform::RoomPlayer& player, const platform::Table& changed) override;
};

}  // namespace Quorvel
