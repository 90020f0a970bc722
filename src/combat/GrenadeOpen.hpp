#pragma once
// A grenade pickup spot's refill clock: once emptied, the spot offers a grenade again after 120 s.
#include "engine/Component.hpp"

class GrenadeOpen : public engine::Component {
 public:
  bool upGrenade = true;                        // a grenade is available
  engine::GameObject* GrenadeDownMe = nullptr;  // shown when the grenade comes back
  float timeLeftShow = 120;

  static constexpr float kRefillSeconds = 120;

  void FixedUpdate() override;
};
