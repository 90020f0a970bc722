#pragma once
// A container of per-language visuals: child 0 German, child 1 English. Shows only the child of
// the stored menu choice.
#include "engine/Component.hpp"

class gorselDil : public engine::Component {
 public:
  void OnEnable() override;
  engine::Component* CopyTo(engine::GameObject& target) const override { return CopyAs(*this, target); }
};
