/*
 * Turns a full local size and the object's scale into a box's half extents; a resize reports
 * through ShapeChanged.
 */
#include "engine/physics/BoxCollider.hpp"

#include <cmath>

#include "engine/GameObject.hpp"

namespace engine {

BoxCollider::BoxCollider(Vector3 size, Vector3 center, bool isTrigger) : size_(size) {
  SetCenter(center);
  SetIsTrigger(isTrigger);
}

void BoxCollider::SetSize(Vector3 s) {
  size_ = s;
  ShapeChanged();
}

Collider::ShapeSpec BoxCollider::Spec() const {
  Vector3 scale = transform().lossyScale();
  ShapeSpec s;
  s.kind = Kind::Box;
  // A mirrored scale still gives positive extents: size 2 at scale -3 gives 3.
  s.halfExtents = {std::fabs(size_.x * scale.x) * 0.5f, std::fabs(size_.y * scale.y) * 0.5f,
                   std::fabs(size_.z * scale.z) * 0.5f};
  return s;
}

}  // namespace engine
