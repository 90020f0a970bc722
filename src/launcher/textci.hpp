#pragma once
// A menu label that shows one entry of the menu dictionary in the menu language.
#include "engine/Component.hpp"

class textci : public engine::Component {
 public:
  // The dictionary key this label shows, set by the scene.
  int sayi = 0;

  void OnEnable() override;
  // Shows the entry in the current menu language (again, after the language changed).
  void Apply();
  engine::Component* CopyTo(engine::GameObject& target) const override { return CopyAs(*this, target); }
};
