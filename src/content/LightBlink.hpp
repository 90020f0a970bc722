#pragma once
// A shape that glows with a light: its colour's brightness follows the light's intensity (the
// bomb's red lamp blinks as the bomb's beeps dim and raise its light).
#include "engine/Component.hpp"
#include "engine/Math.hpp"

namespace engine {
class Light;
class ShapeRenderer;
}  // namespace engine

namespace content {

class LightBlink : public engine::Component {
 public:
  engine::Light* light = nullptr;
  engine::ShapeRenderer* shape = nullptr;
  engine::Color lit = engine::Color(1, 0.1f, 0.1f, 1);
  float darkShare = 0.2f;  // the brightness left at intensity 0
  void LateUpdate() override;
};

}  // namespace content
