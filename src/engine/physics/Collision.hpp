#pragma once
// A contact between a rigid body and another collider, as OnCollisionEnter / OnCollisionExit report
// it to each side ("this" is the receiving side, the fields describe the other).
#include <vector>

#include "engine/Math.hpp"

namespace engine {

class Collider;
class GameObject;
class Rigidbody;
class Transform;

struct ContactPoint {
  Vector3 point;
  Vector3 normal;        // from the other collider towards this one
  float separation = 0;  // negative when the shapes overlap
  Collider* thisCollider = nullptr;
  Collider* otherCollider = nullptr;
};

struct Collision {
  Collider* collider = nullptr;      // the other collider
  Rigidbody* rigidbody = nullptr;    // its rigid body, if any
  GameObject* gameObject = nullptr;  // its object
  Transform* transform = nullptr;
  Vector3 relativeVelocity;            // this body's velocity minus the other's, after the step
  std::vector<ContactPoint> contacts;  // empty on exit
};

}  // namespace engine
