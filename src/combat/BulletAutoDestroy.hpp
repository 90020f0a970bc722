#pragma once
// Impact effects remove themselves after a while.
#include "engine/GameObject.hpp"

class BulletAutoDestroy : public engine::Component {
 public:
  float timeOut = 5;
  void Start() override { engine::Destroy(&gameObject(), timeOut); }
  Component* CopyTo(engine::GameObject& target) const override { return CopyAs(*this, target); }
};
