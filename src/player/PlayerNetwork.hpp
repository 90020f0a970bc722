#pragma once
// The networked player object's main component. Only what the round controller reads is here so
// far; the state stream, hits, death and the bomb come with the player entity itself.
#include <array>
#include <string>

#include "engine/Component.hpp"

class PlayerNetwork : public engine::Component {
 public:
  int playerID = 0;           // the owner's player number in the room
  bool playerKilled = false;  // this player is dead
  int KillSay = 1;            // kill-streak counter
  std::string MeName;         // the owner's player name
  int playerTeam = 0;         // the owner's "Team"

  // Reports a hit on this player: {weapon index or negated raw damage, body part, hit direction}.
  void ApplyDamage(const std::array<int, 3>& values);
};
