/*
 * Turns the radius and the transform's world scale into the sphere description that Spec returns.
 */
#include "engine/physics/SphereCollider.hpp"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.hpp"

namespace engine {

SphereCollider::SphereCollider(float radius, Vector3 center, bool isTrigger) : radius_(radius) {
  SetCenter(center);
  SetIsTrigger(isTrigger);
}

void SphereCollider::SetRadius(float r) {
  radius_ = r;
  ShapeChanged();
}

Collider::ShapeSpec SphereCollider::Spec() const {
  Vector3 scale = transform().lossyScale();
  ShapeSpec s;
  s.kind = Kind::Sphere;
  // Signs are dropped and the largest axis wins: radius 0.5 under scale (1, -3, 2) gives 1.5.
  s.radius = std::fabs(radius_) * std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
  return s;
}

}  // namespace engine
