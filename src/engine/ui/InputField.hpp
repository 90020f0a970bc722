#pragma once
// A canvas text entry: a tap focuses it, typed text goes in up to `characterLimit` characters
// (0: no limit), Backspace removes the last character (repeating while held), Return or leaving the
// field (a press elsewhere, the field hidden) ends the edit and reports it. The text shows in
// `textComponent`, the placeholder while the text is empty.
#include <string>

#include "engine/Object.hpp"
#include "engine/ui/Selectable.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/UIEvent.hpp"

namespace engine::ui {

class InputField : public Selectable {
 public:
  Ref<Text> textComponent;
  Ref<Graphic> placeholder;
  int characterLimit = 0;
  // While focused, the on-screen keyboard shows for a player without a physical one.
  bool screenKeyboard = true;
  UIEvent<const std::string&> onValueChanged;
  UIEvent<const std::string&> onEndEdit;

  const std::string& text() const { return text_; }
  // Sets the text (cut to the limit) and shows it; listeners hear of a change.
  void SetText(std::string value);
  bool isFocused() const { return focused_; }
  void ActivateInputField();
  // Ends the edit (onEndEdit hears the text) when the field had the focus.
  void DeactivateInputField();

  void OnSelect() override {
    if (IsInteractable()) ActivateInputField();
  }
  // Typed text and editing keys while focused (the canvas service feeds them).
  void Type(const std::string& utf8);
  void Backspace();
  void Submit();
  void Start() override { Show(); }
  Component* CopyTo(GameObject& target) const override { return CopyAs(*this, target); }

 private:
  void Show();
  std::string text_;
  bool focused_ = false;
};

}  // namespace engine::ui
