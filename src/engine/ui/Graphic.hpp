#pragma once
// Base of the visible canvas elements (images and texts): colour and whether pointer hits stop on it.
#include "engine/Component.hpp"
#include "engine/Math.hpp"
#include "engine/ui/RectTransform.hpp"

namespace engine::ui {

class Canvas;

class Graphic : public Component {
 public:
  Color color = Color::white();
  bool raycastTarget = true;

  RectTransform& rectTransform() const { return RectTransform::Of(gameObject()); }
  // The canvas this element draws on (the nearest one up the hierarchy), or null.
  Canvas* canvas() const;
  // The colour with the alpha of the canvas groups above it applied.
  Color drawColor() const;
  // Active in the hierarchy, enabled, and on an enabled canvas.
  bool visible() const;
  void Awake() override { RectTransform::Of(gameObject()); }
};

// Product of the canvas groups' alphas from this object up to (and including) the first that
// ignores its parents.
float GroupAlpha(const GameObject& object);
// Whether the canvas groups above this object let it take pointer input (interactable) and be hit
// (blocks raycasts).
bool GroupInteractable(const GameObject& object);
bool GroupBlocksRaycasts(const GameObject& object);

}  // namespace engine::ui
