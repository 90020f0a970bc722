#pragma once
// Base of the collider components (box, sphere, capsule, character controller). A collider joins
// the physics world of its object's scene when it becomes live and leaves it (with its trigger and
// collision exits) when disabled or destroyed. Its object gives the tag and the layer; moving the
// transform moves the collider. Without a Rigidbody on the object it is static geometry.
#include <cstdint>

#include "engine/Component.hpp"
#include "engine/Math.hpp"
#include "engine/physics/PhysicsState.hpp"

namespace engine {

class PhysicsWorld;
class Rigidbody;

class Collider : public Component {
 public:
  enum class Kind { Box, Sphere, Capsule };
  // The shape in world size, as the world builds it.
  struct ShapeSpec {
    Kind kind = Kind::Box;
    Vector3 halfExtents;  // box
    float radius = 0;     // sphere, capsule
    float height = 0;     // capsule, caps included
    int axis = 1;         // capsule: 0 x, 1 y, 2 z
  };

  Collider(const Collider& o);
  ~Collider() override;

  // A trigger reports overlaps (OnTriggerEnter/Exit/Stay) and blocks nothing.
  bool isTrigger() const { return isTrigger_; }
  void SetIsTrigger(bool on);
  // Centre of the shape in the object's local space.
  Vector3 center() const { return center_; }
  void SetCenter(Vector3 c);
  // Surface: friction (0 ... 1) and bounciness (0 ... 1); two surfaces combine by their average.
  float friction() const { return friction_; }
  void SetFriction(float f);
  float bounciness() const { return bounciness_; }
  void SetBounciness(float b);

  // The Rigidbody that moves this collider, or null for static geometry.
  Rigidbody* attachedRigidbody() const { return state_.body; }
  // The world this collider is in, or null while it is not live.
  PhysicsWorld* world() const { return state_.world; }
  // Creation order within its world; queries break ties by it.
  uint64_t id() const { return state_.id; }

  // World placement of the shape's centre and its rotation.
  virtual Vector3 WorldCenter() const;
  virtual Quaternion WorldRotation() const;
  virtual ShapeSpec Spec() const = 0;

  // The physics world's bookkeeping on this collider (the physics library's, not the game's).
  ColliderState& physicsState() { return state_; }
  const ColliderState& physicsState() const { return state_; }

 protected:
  Collider();
  void OnEnable() override;
  void OnDisable() override;
  // A setting that changes the shape: rebuilt in place, keeping its overlaps.
  void ShapeChanged();

 private:
  ColliderState state_;
  bool isTrigger_ = false;
  Vector3 center_;
  float friction_ = 0.6f;
  float bounciness_ = 0.0f;
};

}  // namespace engine
