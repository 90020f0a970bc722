#pragma once
// A sprite (or a flat colour without one) filling the element's rectangle.
#include <memory>

#include "engine/Texture.hpp"
#include "engine/ui/Graphic.hpp"

namespace engine::ui {

class Image : public Graphic {
 public:
  std::shared_ptr<const Sprite> sprite;
  bool preserveAspect = false;

  Component* CopyTo(GameObject& target) const override { return CopyAs(*this, target); }
};

}  // namespace engine::ui
