#pragma once
// A sphere collider; the radius grows with the largest axis of the transform's scale.
#include "engine/physics/Collider.hpp"

namespace engine {

class SphereCollider final : public Collider {
 public:
  SphereCollider() = default;
  SphereCollider(const SphereCollider&) = default;
  explicit SphereCollider(float radius, Vector3 center = {}, bool isTrigger = false);

  float radius() const { return radius_; }
  void SetRadius(float r);

  ShapeSpec Spec() const override;
  Component* CopyTo(GameObject& target) const override { return CopyAs(*this, target); }

 private:
  float radius_ = 0.5f;
};

}  // namespace engine
