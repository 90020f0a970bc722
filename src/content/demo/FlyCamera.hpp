#pragma once
// A camera to look around the demo map: W/A/S/D move along the view (Q/E down and up, shift
// faster), the mouse turns it while its right button is held or while the left button drags
// outside the GUI (`blocked` tells where the GUI is), the arrow keys turn it too.
#include <functional>

#include "engine/Component.hpp"
#include "engine/Math.hpp"

namespace content::demo {

class FlyCamera : public engine::Component {
 public:
  float speed = 6.0f;          // metres per second
  float fastFactor = 3.0f;     // with shift held
  float mouseDegrees = 0.25f;  // degrees per pixel of mouse movement
  float keyDegrees = 90.0f;    // degrees per second with the arrow keys
  // True when a screen point (origin bottom-left) is over the GUI: a left drag starting there is
  // the GUI's, not the camera's.
  std::function<bool(engine::Vector2)> blocked;

  void Start() override;
  void Update() override;

  float yaw() const { return yaw_; }
  float pitch() const { return pitch_; }

 private:
  float yaw_ = 0, pitch_ = 0;
  bool dragging_ = false;
};

}  // namespace content::demo
