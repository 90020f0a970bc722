#pragma once
// A body moved by the simulation. It takes its shape from the (first) collider on its object and
// collides with everything the world's layer matrix allows. Angular velocities are in degrees per
// second; forces and torques in world units (newtons, newton-metres).
#include <vector>

#include "engine/Component.hpp"
#include "engine/Math.hpp"
#include "engine/physics/PhysicsState.hpp"

class btRigidBody;

namespace engine {

class Collider;

enum class ForceMode {
  Force,           // mass * distance / time^2, applied over the step
  Acceleration,    // distance / time^2, whatever the mass
  Impulse,         // mass * distance / time, at once
  VelocityChange,  // distance / time, at once, whatever the mass
};

// Discrete bodies are tested where each step leaves them; continuous ones are swept between steps,
// so a small fast body (a thrown grenade) cannot pass through a thin wall.
enum class CollisionDetectionMode { Discrete, Continuous };

class Rigidbody final : public Component {
 public:
  Rigidbody() = default;
  Rigidbody(const Rigidbody& o);
  ~Rigidbody() override;

  float mass() const { return mass_; }
  void SetMass(float m);
  bool useGravity() const { return useGravity_; }
  void SetUseGravity(bool on);
  // A kinematic body follows its transform and pushes dynamic ones; forces do nothing.
  bool isKinematic() const { return isKinematic_; }
  void SetIsKinematic(bool on);
  bool freezeRotation() const { return freezeRotation_; }
  void SetFreezeRotation(bool on);
  CollisionDetectionMode collisionDetectionMode() const { return collisionDetection_; }
  void SetCollisionDetectionMode(CollisionDetectionMode mode);
  float drag() const { return drag_; }
  void SetDrag(float d);
  float angularDrag() const { return angularDrag_; }
  void SetAngularDrag(float d);

  Vector3 velocity() const;
  void SetVelocity(Vector3 v);
  Vector3 angularVelocity() const;  // degrees per second
  void SetAngularVelocity(Vector3 v);

  void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
  // The force given in the body's own axes.
  void AddRelativeForce(Vector3 force, ForceMode mode = ForceMode::Force);
  void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
  void AddRelativeTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
  // Velocity and spin to zero, and the body becomes kinematic (it stays where it is).
  void Stop();

  bool IsSleeping() const;
  void WakeUp();
  // The collider whose shape this body uses, or null (a body without a collider does not move).
  Collider* collider() const { return state_.collider; }
  // The physics world's bookkeeping on this body (the physics library's, not the game's).
  BodyState& physicsState() { return state_; }
  const BodyState& physicsState() const { return state_; }

  Component* CopyTo(GameObject& target) const override { return CopyAs(*this, target); }

  // Puts mass, drag, gravity and the rotation lock on the Bullet body (none: nothing to do).
  void ApplySettings();
  // Forces and torques added while the body had no Bullet object, now that it has one.
  void ApplyPending();

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Rebind();
  btRigidBody* body() const;

  BodyState state_;
  float mass_ = 1.0f;
  float drag_ = 0.0f;
  float angularDrag_ = 0.05f;
  bool useGravity_ = true;
  bool isKinematic_ = false;
  bool freezeRotation_ = false;
  CollisionDetectionMode collisionDetection_ = CollisionDetectionMode::Discrete;
};

}  // namespace engine
