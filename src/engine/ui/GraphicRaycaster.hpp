#pragma once
// Finds the graphics of its canvas under a screen point, the topmost first. A graphic is hit when
// it is visible, a raycast target, inside its (possibly rotated) rectangle, and no canvas group
// above it stops raycasts. Fully transparent graphics are still hit, so a clear image blocks.
#include <vector>

#include "engine/Component.hpp"
#include "engine/Math.hpp"

namespace engine::ui {

class Graphic;

class GraphicRaycaster : public Component {
 public:
  bool ignoreReversedGraphics = true;

  std::vector<Graphic*> Raycast(Vector2 screenPoint) const;
  Component* CopyTo(GameObject& target) const override { return CopyAs(*this, target); }
};

// Whether a screen point lies inside the element's rectangle (rotation and scale honoured).
bool RectangleContainsScreenPoint(const GameObject& element, Vector2 screenPoint);

}  // namespace engine::ui
