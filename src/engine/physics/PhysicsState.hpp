#pragma once
// What the physics world keeps on a collider and on a rigid body: its Bullet objects, which world
// holds it, and what the world last synced. The world builds and updates these; the components
// read them, join and leave through them, and a body keeps its velocities and early forces here
// while it has no Bullet object. Internal to the physics library: game code has no use for it.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Math.hpp"

class btCollisionObject;
class btCollisionShape;

namespace engine {

class Collider;
class PhysicsWorld;
class Rigidbody;
enum class ForceMode;

struct ColliderState {
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btCollisionObject> object;  // a btRigidBody when a body moves the collider
  PhysicsWorld* world = nullptr;              // the world it is in, null while not live
  PhysicsWorld* idWorld = nullptr;            // the world that gave `id`
  Rigidbody* body = nullptr;
  uint64_t id = 0;
  // The transform as the Bullet object last took it.
  unsigned syncedVersion = 0;
  Vector3 syncedScale;
  int syncedLayer = -1;
};

struct BodyState {
  Collider* collider = nullptr;  // the collider whose shape the body uses
  // Velocities kept while the body is not in a world, handed over when it joins one.
  Vector3 velocity;
  Vector3 angularVelocity;
  // Forces and torques added while the body had no Bullet object, applied when it gets one.
  struct Pending {
    Vector3 amount;
    ForceMode mode;
    bool torque;
  };
  std::vector<Pending> pending;
};

}  // namespace engine
