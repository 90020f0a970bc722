#pragma once
// Base of the canvas controls that take pointer input: whether it is interactable (also through
// its canvas groups) and which graphic shows its state.
#include "engine/Component.hpp"
#include "engine/Object.hpp"
#include "engine/ui/Graphic.hpp"

namespace engine::ui {

class Selectable : public Component {
 public:
  bool interactable = true;
  Ref<Graphic> targetGraphic;  // null: the graphic on the same object

  // Interactable itself and through every canvas group above it, and live.
  bool IsInteractable() const;
  Graphic* graphic() const;
  // The pointer went down and came up on this control (the canvas service calls it).
  virtual void OnPointerClick() {}
  // A tap selected this control (input fields take the keyboard).
  virtual void OnSelect() {}
};

}  // namespace engine::ui
