#pragma once
// Draws the graphic of its object four more times, offset by ±distance, in the effect colour,
// under the graphic. The effect colour's alpha is multiplied by the graphic's.
#include "engine/Component.hpp"
#include "engine/Math.hpp"

namespace engine::ui {

class Outline : public Component {
 public:
  Color effectColor{0, 0, 0, 0.5f};
  Vector2 effectDistance{1, -1};
  bool useGraphicAlpha = true;

  Component* CopyTo(GameObject& target) const override { return CopyAs(*this, target); }
};

}  // namespace engine::ui
