#pragma once
// A capsule collider along one local axis (`direction` 0 x, 1 y, 2 z); `height` includes both caps.
#include "engine/physics/Collider.hpp"

namespace engine {

class CapsuleCollider final : public Collider {
 public:
  CapsuleCollider() = default;
  CapsuleCollider(const CapsuleCollider&) = default;
  CapsuleCollider(float radius, float height, int direction = 1, Vector3 center = {}, bool isTrigger = false);

  float radius() const { return radius_; }
  void SetRadius(float r);
  float height() const { return height_; }
  void SetHeight(float h);
  int direction() const { return direction_; }
  void SetDirection(int axis);

  ShapeSpec Spec() const override;
  Component* CopyTo(GameObject& target) const override { return CopyAs(*this, target); }

 private:
  float radius_ = 0.5f;
  float height_ = 2.0f;
  int direction_ = 1;
};

}  // namespace engine
