#pragma once
// A box collider: `size` is the full extent along the object's local axes (scaled by the transform).
#include "engine/physics/Collider.hpp"

namespace engine {

class BoxCollider final : public Collider {
 public:
  BoxCollider() = default;
  BoxCollider(const BoxCollider&) = default;
  explicit BoxCollider(Vector3 size, Vector3 center = {}, bool isTrigger = false);

  Vector3 size() const { return size_; }
  void SetSize(Vector3 s);

  ShapeSpec Spec() const override;
  Component* CopyTo(GameObject& target) const override { return CopyAs(*this, target); }

 private:
  Vector3 size_ = Vector3::one();
};

}  // namespace engine
