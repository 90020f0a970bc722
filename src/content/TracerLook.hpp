#pragma once
// A shot's tracer: a thin bright streak ahead of the muzzle, shown while the weapon's muzzle flash
// is (the flash itself is turned at random about its axis, so the streak is its sibling).
#include "engine/Component.hpp"

namespace engine {
class ShapeRenderer;
}

namespace content {

class TracerLook : public engine::Component {
 public:
  engine::GameObject* flash = nullptr;
  engine::ShapeRenderer* streak = nullptr;
  void LateUpdate() override;
};

}  // namespace content
