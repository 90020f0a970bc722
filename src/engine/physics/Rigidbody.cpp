/*
 * Holds a body's settings and motion and passes them to the Bullet object that its collider owns.
 * Without such an object, the setters just store values, while forces go into the stored velocity
 * or a pending queue that ApplyPending replays once a body exists. Velocity reads prefer the live
 * Bullet body over the stored copy. Enabling, disabling or changing the kinematic state goes
 * through Rebind, which rebuilds the collider's object.
 */
#include "engine/physics/Rigidbody.hpp"

#include <algorithm>

#include "engine/GameObject.hpp"
#include "engine/physics/PhysicsWorldImpl.hpp"

namespace engine {

// Copies the settings but not state_, so the copy does not take over the source's collider link,
// velocities or queued forces.
Rigidbody::Rigidbody(const Rigidbody& o)
    : Component(o),
      mass_(o.mass_),
      drag_(o.drag_),
      angularDrag_(o.angularDrag_),
      useGravity_(o.useGravity_),
      isKinematic_(o.isKinematic_),
      freezeRotation_(o.freezeRotation_),
      collisionDetection_(o.collisionDetection_) {}

Rigidbody::~Rigidbody() {
  // The collider points back at this body, and that pointer would dangle after destruction.
  if (state_.collider) state_.collider->physicsState().body = nullptr;
}

btRigidBody* Rigidbody::body() const {
  const ColliderState* c = state_.collider ? &state_.collider->physicsState() : nullptr;
  // upcast gives null when the collider's object is not a rigid body, so callers must check the
  // result.
  return c && c->object ? btRigidBody::upcast(c->object.get()) : nullptr;
}

// The collider on this object takes this body (or gives it back) by rebuilding its Bullet object.
void Rigidbody::Rebind() {
  if (Collider* c = state_.collider) {
    if (PhysicsWorld* w = c->world()) w->impl().Rebuild(*c);
    return;
  }
  if (!isActiveAndEnabled()) return;
  for (Collider* c : gameObject().GetComponents<Collider>()) {
    // The first collider that is in a world, has no body yet and is not a character controller is
    // rebuilt; the rest are left alone.
    if (!c->world() || c->attachedRigidbody() || dynamic_cast<CharacterController*>(c)) continue;
    c->world()->impl().Rebuild(*c);
    return;
  }
}

void Rigidbody::OnEnable() { Rebind(); }
void Rigidbody::OnDisable() { Rebind(); }

void Rigidbody::ApplySettings() {
  btRigidBody* b = body();
  if (!b) return;
  b->setDamping(drag_, angularDrag_);
  b->setAngularFactor(freezeRotation_ ? 0 : 1);
  int flags = b->getFlags();
  if (useGravity_) {
    b->setFlags(flags & ~BT_DISABLE_WORLD_GRAVITY);
    if (PhysicsWorld* w = state_.collider->world()) b->setGravity(ToBt(w->gravity()));
  } else {
    // The flag keeps the world from handing its own gravity to this body, and the zero vector
    // clears what was set before.
    b->setFlags(flags | BT_DISABLE_WORLD_GRAVITY);
    b->setGravity(btVector3(0, 0, 0));
  }
  // Bullet sweeps a sphere inside the shape whenever a step moves the body further than its own size.
  if (collisionDetection_ == CollisionDetectionMode::Continuous) {
    btVector3 centre;
    btScalar radius = 0;
    b->getCollisionShape()->getBoundingSphere(centre, radius);
    // A bounding radius of 0.5 gives a threshold of 0.25 per step and a swept sphere of 0.4. In
    // the other branch, a threshold of 0 turns the sweep off.
    b->setCcdMotionThreshold(radius * 0.5f);
    b->setCcdSweptSphereRadius(radius * 0.8f);
  } else {
    b->setCcdMotionThreshold(0);
    b->setCcdSweptSphereRadius(0);
  }
  if (!isKinematic_) {
    btVector3 inertia(0, 0, 0);
    btScalar m = std::max(mass_, 1e-4f);
    // Inertia depends on both shape and mass, so it is worked out again whenever either may have
    // changed.
    b->getCollisionShape()->calculateLocalInertia(m, inertia);
    b->setMassProps(m, inertia);
    b->updateInertiaTensor();
  }
}

void Rigidbody::SetCollisionDetectionMode(CollisionDetectionMode mode) {
  collisionDetection_ = mode;
  ApplySettings();
}

void Rigidbody::SetMass(float m) {
  // Zero, negative and NaN masses all fail the comparison and become 0.0001, which keeps later
  // divisions by mass_ finite.
  mass_ = m > 1e-4f ? m : 1e-4f;
  ApplySettings();
}
void Rigidbody::SetUseGravity(bool on) {
  useGravity_ = on;
  ApplySettings();
  WakeUp();
}
void Rigidbody::SetIsKinematic(bool on) {
  // An unchanged value returns early and avoids a needless rebuild.
  if (isKinematic_ == on) return;
  if (on) {
    state_.velocity = state_.angularVelocity = Vector3::zero();
    state_.pending.clear();
  }
  isKinematic_ = on;
  if (state_.collider) Rebind();
}
void Rigidbody::SetFreezeRotation(bool on) {
  freezeRotation_ = on;
  ApplySettings();
}
void Rigidbody::SetDrag(float d) {
  drag_ = Mathf::Clamp01(d);
  ApplySettings();
}
void Rigidbody::SetAngularDrag(float d) {
  angularDrag_ = Mathf::Clamp01(d);
  ApplySettings();
}

Vector3 Rigidbody::velocity() const {
  if (isKinematic_) return {};
  if (btRigidBody* b = body()) return FromBt(b->getLinearVelocity());
  return state_.velocity;
}

void Rigidbody::SetVelocity(Vector3 v) {
  if (isKinematic_) return;
  state_.velocity = v;
  if (btRigidBody* b = body()) {
    b->setLinearVelocity(ToBt(v));
    b->activate(true);
  }
}

Vector3 Rigidbody::angularVelocity() const {
  if (isKinematic_) return {};
  // Bullet works in radians per second, while this interface and state_ use degrees.
  if (btRigidBody* b = body()) return FromBt(b->getAngularVelocity()) * Mathf::Rad2Deg;
  return state_.angularVelocity;
}

void Rigidbody::SetAngularVelocity(Vector3 v) {
  if (isKinematic_) return;
  state_.angularVelocity = v;
  if (btRigidBody* b = body()) {
    b->setAngularVelocity(ToBt(v * Mathf::Deg2Rad));
    b->activate(true);
  }
}

void Rigidbody::AddForce(Vector3 f, ForceMode mode) {
  if (isKinematic_) return;
  btRigidBody* b = body();
  // With mass 2, an impulse of 10 adds 5 to the stored velocity.
  if (!b) {
    // Not in a world yet: the instantaneous kinds still count once it joins one, the others act
    // on its first step there.
    if (mode == ForceMode::Impulse)
      state_.velocity += f / mass_;
    else if (mode == ForceMode::VelocityChange)
      state_.velocity += f;
    else
      state_.pending.push_back({f, mode, false});
    return;
  }
  switch (mode) {
    case ForceMode::Force:
      b->applyCentralForce(ToBt(f));
      break;
    case ForceMode::Acceleration:
      // Multiplying by the mass cancels Bullet's division by it: with mass 2, an acceleration of 3
      // becomes a force of 6.
      b->applyCentralForce(ToBt(f * mass_));
      break;
    case ForceMode::Impulse:
      b->applyCentralImpulse(ToBt(f));
      break;
    case ForceMode::VelocityChange:
      b->applyCentralImpulse(ToBt(f * mass_));
      break;
  }
  b->activate(true);
}

void Rigidbody::AddRelativeForce(Vector3 f, ForceMode mode) { AddForce(transform().rotation() * f, mode); }

void Rigidbody::AddTorque(Vector3 t, ForceMode mode) {
  if (isKinematic_ || freezeRotation_) return;
  btRigidBody* b = body();
  // Unlike in AddForce, the instantaneous kinds wait too, since an impulse turns into spin only
  // through the body's inertia.
  if (!b) {
    state_.pending.push_back({t, mode, true});
    return;
  }
  // Acceleration-like kinds scale by the inertia, as a change of spin that ignores the mass would.
  btVector3 v = ToBt(t);
  switch (mode) {
    case ForceMode::Force:
      b->applyTorque(v);
      break;
    case ForceMode::Acceleration:
      // Inverting the inverse tensor gives the world-space inertia, so the resulting angular
      // acceleration is v itself.
      b->applyTorque(b->getInvInertiaTensorWorld().inverse() * v);
      break;
    case ForceMode::Impulse:
      b->applyTorqueImpulse(v);
      break;
    case ForceMode::VelocityChange:
      b->setAngularVelocity(b->getAngularVelocity() + v);
      break;
  }
  b->activate(true);
}

void Rigidbody::AddRelativeTorque(Vector3 t, ForceMode mode) { AddTorque(transform().rotation() * t, mode); }

void Rigidbody::ApplyPending() {
  if (state_.pending.empty() || !body()) return;
  // The queue is moved out first, so the replayed calls never touch the list being walked. Without
  // a body it stays untouched for a later call.
  auto list = std::move(state_.pending);
  state_.pending.clear();
  for (const BodyState::Pending& p : list) {
    if (p.torque)
      AddTorque(p.amount, p.mode);
    else
      AddForce(p.amount, p.mode);
  }
}

void Rigidbody::Stop() {
  if (btRigidBody* b = body()) {
    b->setLinearVelocity(btVector3(0, 0, 0));
    b->setAngularVelocity(btVector3(0, 0, 0));
    b->clearForces();
  }
  // Cleared here as well because SetIsKinematic returns early on a body that is already kinematic.
  state_.velocity = state_.angularVelocity = Vector3::zero();
  state_.pending.clear();
  SetIsKinematic(true);
}

bool Rigidbody::IsSleeping() const {
  btRigidBody* b = body();
  // A body that is kinematic or has no Bullet object never counts as sleeping.
  return b && !isKinematic_ && !b->isActive();
}

void Rigidbody::WakeUp() {
  if (btRigidBody* b = body()) b->activate(true);
}

}  // namespace engine
