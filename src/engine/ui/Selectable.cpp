/*
 * Holds the behaviour of the canvas toggle and text field, and the interactable test for controls.
 * Toggle changes pass through Set, which stores the state, then updates the check mark, the group
 * and the listeners. Field edits pass through SetText, which applies the length limit, refreshes
 * the display and reports the change.
 */
#include "engine/ui/Selectable.hpp"

#include "engine/GameObject.hpp"
#include "engine/gui/TextLayout.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/InputField.hpp"
#include "engine/ui/Toggle.hpp"

namespace engine::ui {

bool Selectable::IsInteractable() const {
  return interactable && isActiveAndEnabled() && GroupInteractable(gameObject());
}

Graphic* Selectable::graphic() const {
  if (Graphic* g = targetGraphic.get()) return g;
  return gameObject().GetComponent<Graphic>();
}

void Toggle::SetIsOn(bool on) { Set(on, true); }

void Toggle::SetIsOnWithoutNotify(bool on) { Set(on, false); }

// The group's other toggles go off before this one's listeners are called, so a listener already
// finds the new choice standing alone. Turning off does not notify the group, so the calls do not
// circle back.
void Toggle::Set(bool on, bool notify) {
  if (on == isOn_) {
    ShowCheckmark();
    return;
  }
  isOn_ = on;
  ShowCheckmark();
  if (on) {
    if (ToggleGroup* g = group_.get()) g->NotifyToggleOn(*this, notify);
  }
  if (notify) onValueChanged.Invoke(on);
}

void Toggle::OnPointerClick() {
  if (!IsInteractable()) return;
  ToggleGroup* g = group_.get();
  if (isOn_ && g && !g->allowSwitchOff) return;  // the group's one choice stands
  SetIsOn(!isOn_);
}

void Toggle::SetGroup(ToggleGroup* group) {
  if (ToggleGroup* old = group_.get()) old->Unregister(*this);
  group_ = group;
  if (group) {
    group->Register(*this);
    // A toggle that joins while on wins over the group's current choice, without any listener
    // being told.
    if (isOn_) group->NotifyToggleOn(*this, false);
  }
}

void Toggle::ShowCheckmark() {
  if (Graphic* g = checkmark.get()) g->SetEnabled(isOn_);
}

namespace {
// The first `limit` code points of `s` (0: all).
std::string Cut(std::string s, int limit) {
  if (limit <= 0) return s;
  size_t n = 0, i = 0;
  while (i < s.size()) {
    if (n == static_cast<size_t>(limit)) return s.substr(0, i);
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the sequence length: 0xC3 >> 5 is 6, so 2 bytes; 0xE2 >> 4 is 14, so 3.
    // A stray byte counts as one, which keeps the loop moving.
    i += c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    ++n;
  }
  return s;
}
}  // namespace

void InputField::SetText(std::string value) {
  // Cutting comes before the comparison, so typing into a full field changes nothing and raises no
  // event.
  value = Cut(std::move(value), characterLimit);
  if (value == text_) return;
  text_ = std::move(value);
  Show();
  onValueChanged.Invoke(text_);
}

void InputField::ActivateInputField() { focused_ = true; }

// Leaving the field ends the edit as Return does: what was typed is kept and reported, so a
// name typed before a click elsewhere is not lost.
void InputField::DeactivateInputField() {
  if (focused_) Submit();
}

void InputField::Type(const std::string& utf8) {
  std::string add;
  for (char ch : utf8)
    if (static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7f) add += ch;  // printable only
  if (!add.empty()) SetText(text_ + add);
}

void InputField::Backspace() {
  // An empty text would make size() - 1 wrap around.
  if (text_.empty()) return;
  size_t i = text_.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(text_[i]) & 0xC0) == 0x80) --i;
  SetText(text_.substr(0, i));
}

void InputField::Submit() {
  // Focus is dropped before the listeners run, so one that calls DeactivateInputField does not
  // submit a second time.
  focused_ = false;
  onEndEdit.Invoke(text_);
}

void InputField::Show() {
  if (Text* t = textComponent.get()) t->text = text_;
  if (Graphic* p = placeholder.get()) p->SetEnabled(text_.empty());
}

}  // namespace engine::ui
