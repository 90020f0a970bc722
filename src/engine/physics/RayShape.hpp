#pragma once
// The exact ray test against our three primitives (box, sphere, capsule) that every ray query
// ends in; Bullet's broadphase only picks the candidates. Internal to the physics library.
#include <LinearMath/btTransform.h>

#include "engine/Math.hpp"
#include "engine/physics/Collider.hpp"

namespace engine {

// The ray from `origin` along the unit direction `d` against the shape `s` placed at `frame`
// (world space). On a hit, `t` is the distance along `d` and `normal` the unit surface normal in
// world space. A ray that starts inside the shape does not meet it (the second ray of a penetrating
// shot starts inside the wall it passed), nor does one pointing away from it.
bool RayShape(const Collider::ShapeSpec& s, const btTransform& frame, Vector3 origin, Vector3 d, float& t,
              Vector3& normal);

}  // namespace engine
