/*
 * Turns a radius, height and axis, kept unscaled, into a world-scaled capsule; the setters call
 * ShapeChanged after storing.
 */
#include "engine/physics/CapsuleCollider.hpp"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.hpp"

namespace engine {

CapsuleCollider::CapsuleCollider(float radius, float height, int direction, Vector3 center, bool isTrigger)
    : radius_(radius), height_(height), direction_(direction < 0 || direction > 2 ? 1 : direction) {
  SetCenter(center);
  SetIsTrigger(isTrigger);
}

void CapsuleCollider::SetRadius(float r) {
  radius_ = r;
  ShapeChanged();
}

void CapsuleCollider::SetHeight(float h) {
  height_ = h;
  ShapeChanged();
}

void CapsuleCollider::SetDirection(int axis) {
  // Spec indexes the scale by this axis, so one out of range is ignored; the constructor takes y
  // instead.
  if (axis < 0 || axis > 2) return;
  direction_ = axis;
  ShapeChanged();
}

Collider::ShapeSpec CapsuleCollider::Spec() const {
  Vector3 scale = transform().lossyScale();
  Vector3 a(std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z));
  float across = direction_ == 0 ? std::max(a.y, a.z) : direction_ == 1 ? std::max(a.x, a.z) : std::max(a.x, a.y);
  ShapeSpec s;
  s.kind = Kind::Capsule;
  s.axis = direction_;
  s.radius = std::fabs(radius_) * across;
  // At least as tall as both caps: radius 0.5 and height 2 along y at scale (3, 1, 1) give radius
  // 1.5 and height 3.
  s.height = std::max(std::fabs(height_) * a[direction_], 2 * s.radius);
  return s;
}

}  // namespace engine
