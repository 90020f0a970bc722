#pragma once
// A canvas on/off switch. `graphic` (the check mark) shows while on; a click flips the state.
#include "engine/Object.hpp"
#include "engine/ui/Selectable.hpp"
#include "engine/ui/UIEvent.hpp"

namespace engine::ui {

class Toggle : public Selectable {
 public:
  Ref<Graphic> checkmark;
  UIEvent<bool> onValueChanged;

  bool isOn() const { return isOn_; }
  // Sets the state; listeners hear of a change (and only of a change).
  void SetIsOn(bool on);
  // Sets the state without telling the listeners.
  void SetIsOnWithoutNotify(bool on);

  void OnPointerClick() override {
    if (IsInteractable()) SetIsOn(!isOn_);
  }
  void Start() override { ShowCheckmark(); }
  Component* CopyTo(GameObject& target) const override { return CopyAs(*this, target); }

 private:
  void ShowCheckmark();
  bool isOn_ = true;
};

}  // namespace engine::ui
