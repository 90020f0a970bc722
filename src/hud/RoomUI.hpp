#pragma once
// The in-match HUD canvas on the round controller's object. Only what the round controller touches
// is here so far; the HUD construction and its per-frame update fill in the rest.
#include "engine/Component.hpp"

class RoomUI : public engine::Component {
 public:
  // Plant and defuse progress shown by the HUD, reset at every spawn.
  float plantProgress = 0;
  float defuseProgress = 0;
};
