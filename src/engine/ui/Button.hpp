#pragma once
// A canvas button: a click (pointer down and up on it while interactable) calls `onClick`.
#include "engine/ui/Selectable.hpp"
#include "engine/ui/UIEvent.hpp"

namespace engine::ui {

class Button : public Selectable {
 public:
  UIEvent<> onClick;

  void OnPointerClick() override {
    if (IsInteractable()) onClick.Invoke();
  }
  Component* CopyTo(GameObject& target) const override { return CopyAs(*this, target); }
};

}  // namespace engine::ui
