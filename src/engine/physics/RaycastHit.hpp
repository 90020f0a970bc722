#pragma once
// What a ray, line or sphere cast reports.
#include "engine/Math.hpp"

namespace engine {

class Collider;
class GameObject;
class Rigidbody;
class Transform;

struct RaycastHit {
  Collider* collider = nullptr;  // null when nothing was hit
  Vector3 point;                 // world point of contact
  Vector3 normal;                // surface normal there, unit length, facing the query
  float distance = 0;            // from the origin along the direction

  GameObject* gameObject() const;
  Transform* transform() const;
  Rigidbody* rigidbody() const;
};

}  // namespace engine
