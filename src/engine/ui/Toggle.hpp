#pragma once
// A canvas on/off switch. `graphic` (the check mark) shows while on; a click flips the state. In a
// ToggleGroup, turning on turns the group's others off.
#include "engine/Object.hpp"
#include "engine/ui/Selectable.hpp"
#include "engine/ui/ToggleGroup.hpp"
#include "engine/ui/UIEvent.hpp"

namespace engine::ui {

class Toggle : public Selectable {
 public:
  Ref<Graphic> checkmark;
  UIEvent<bool> onValueChanged;

  bool isOn() const { return isOn_; }
  // Sets the state; listeners hear of a change (and only of a change).
  void SetIsOn(bool on);
  // Sets the state without telling the listeners (of this toggle nor of the group's others).
  void SetIsOnWithoutNotify(bool on);
  // Joins `group` (null: none), leaving the one before.
  void SetGroup(ToggleGroup* group);
  ToggleGroup* group() const { return group_.get(); }

  void OnPointerClick() override;
  void OnDestroy() override { SetGroup(nullptr); }
  void Start() override { ShowCheckmark(); }
  Component* CopyTo(GameObject& target) const override { return CopyAs(*this, target); }

 private:
  void ShowCheckmark();
  void Set(bool on, bool notify);
  bool isOn_ = true;
  Ref<ToggleGroup> group_;
};

}  // namespace engine::ui
