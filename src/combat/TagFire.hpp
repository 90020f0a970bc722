#pragma once
// A firing marker on a body model: while its object carries the tag "Counter" or "Teror" (set by a
// third-person shot) it counts down and then goes back to "Null", so the radar shows a remote
// player for a while after his last shot.
#include "engine/Component.hpp"

class TagFire : public engine::Component {
 public:
  static constexpr float kShowSeconds = 7.5f;

  bool tagOn = false;
  float timer = kShowSeconds;

  // A new shot: the countdown starts again.
  void AllClear() {
    tagOn = false;
    timer = kShowSeconds;
  }
  void Update() override;
  Component* CopyTo(engine::GameObject& target) const override { return CopyAs(*this, target); }
};
