/*
 * Keeps a group to one toggle that is on by switching the others off. Toggle calls in here when it
 * joins, leaves or turns on, and switching a member off does not call back, so the exchange stops
 * there.
 */
#include "engine/ui/ToggleGroup.hpp"

#include <algorithm>

#include "engine/ui/Toggle.hpp"

namespace engine::ui {

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
  std::vector<Toggle*> on;
  for (const auto& t : toggles_)
    if (Toggle* p = t.get(); p && p->isOn()) on.push_back(p);
  return on;
}

void ToggleGroup::SetAllTogglesOff() {
  const bool keep = allowSwitchOff;
  allowSwitchOff = true;
  for (Toggle* t : ActiveToggles()) t->SetIsOn(false);
  allowSwitchOff = keep;
}

void ToggleGroup::Register(Toggle& toggle) {
  for (const auto& t : toggles_)
    if (t.get() == &toggle) return;
  toggles_.emplace_back(&toggle);
}

void ToggleGroup::Unregister(const Toggle& toggle) {
  // Also drops references to toggles that are gone, so the list is tidied whenever one leaves.
  std::erase_if(toggles_, [&](const Ref<Toggle>& t) { return !t || t.get() == &toggle; });
}

void ToggleGroup::NotifyToggleOn(const Toggle& toggle, bool notify) {
  // A copy: a listener may change the group.
  const std::vector<Ref<Toggle>> members = toggles_;
  for (const auto& t : members) {
    Toggle* other = t.get();
    if (!other || other == &toggle || !other->isOn()) continue;
    if (notify)
      other->SetIsOn(false);
    else
      other->SetIsOnWithoutNotify(false);
  }
}

}  // namespace engine::ui
