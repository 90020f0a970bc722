#pragma once
// A perspective camera: vertical field of view in degrees, clip planes, a normalised viewport, and
// a motion-blur amount (0 none ... 1 full) that the frontend applies as a post effect.
#include <vector>

#include "engine/Component.hpp"
#include "engine/Math.hpp"

namespace engine {

struct Ray {
  Vector3 origin;
  Vector3 direction;  // unit length
  Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Camera : public Component {
 public:
  float fieldOfView = 60.0f;
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  float depth = 0.0f;     // cameras draw in rising depth
  Rect rect{0, 0, 1, 1};  // viewport, normalised
  Color backgroundColor{0.19f, 0.3f, 0.47f, 1.0f};
  float motionBlur = 0.0f;

  // The first live camera of the current App whose object is tagged "MainCamera" (objects in
  // creation order).
  static Camera* main();
  static std::vector<Camera*> allCameras();

  float aspect() const;
  int pixelWidth() const;
  int pixelHeight() const;
  // Viewport point: x, y in 0 ... 1 over the camera's view (origin bottom-left), z the distance in
  // front of the camera along its forward axis.
  Vector3 WorldToViewportPoint(Vector3 world) const;
  // Screen point: x, y in pixels (origin bottom-left), z as above.
  Vector3 WorldToScreenPoint(Vector3 world) const;
  Vector3 ViewportToWorldPoint(Vector3 viewport) const;
  Vector3 ScreenToWorldPoint(Vector3 screen) const;
  Ray ViewportPointToRay(Vector3 viewport) const;
  Ray ScreenPointToRay(Vector3 screen) const;

  Component* CopyTo(GameObject& target) const override { return CopyAs(*this, target); }
};

}  // namespace engine
