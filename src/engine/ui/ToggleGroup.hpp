#pragma once
// Toggles of which at most one is on (the quality choice Low / Medium / High): a toggle of the
// group that turns on turns the others off. Unless `allowSwitchOff`, a tap on the toggle that is
// on leaves it on, so one choice always stands.
#include <vector>

#include "engine/Component.hpp"
#include "engine/Object.hpp"

namespace engine::ui {

class Toggle;

class ToggleGroup : public Component {
 public:
  bool allowSwitchOff = false;

  // The group's live toggles that are on.
  std::vector<Toggle*> ActiveToggles() const;
  bool AnyTogglesOn() const { return !ActiveToggles().empty(); }
  // Turns every toggle of the group off (listeners hear of it).
  void SetAllTogglesOff();

  // ---- kept by Toggle::SetGroup ----
  void Register(Toggle& toggle);
  void Unregister(const Toggle& toggle);
  // `toggle` turned on: the others go off, their listeners told when `notify`.
  void NotifyToggleOn(const Toggle& toggle, bool notify);

  Component* CopyTo(GameObject& target) const override { return CopyAs(*this, target); }

 private:
  std::vector<Ref<Toggle>> toggles_;
};

}  // namespace engine::ui
