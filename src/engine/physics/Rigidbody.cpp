#include "engine/physics/Rigidbody.hpp"

#include <algorithm>

#include "engine/GameObject.hpp"
#include "engine/physics/PhysicsWorldImpl.hpp"

namespace engine {

Rigidbody::Rigidbody(const Rigidbody& o)
    : Component(o),
      mass_(o.mass_),
      drag_(o.drag_),
      angularDrag_(o.angularDrag_),
      useGravity_(o.useGravity_),
      isKinematic_(o.isKinematic_),
      freezeRotation_(o.freezeRotation_) {}

Rigidbody::~Rigidbody() {
  if (collider_) collider_->body_ = nullptr;
}

btRigidBody* Rigidbody::body() const {
  return collider_ && collider_->object_ ? btRigidBody::upcast(collider_->object_.get()) : nullptr;
}

// The collider on this object takes this body (or gives it back) by rebuilding its Bullet object.
void Rigidbody::Rebind() {
  if (collider_) {
    Collider* c = collider_;
    if (c->world_) c->world_->impl().Rebuild(*c);
    return;
  }
  if (!isActiveAndEnabled()) return;
  for (Collider* c : gameObject().GetComponents<Collider>()) {
    if (!c->world_ || c->body_ || dynamic_cast<CharacterController*>(c)) continue;
    c->world_->impl().Rebuild(*c);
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
    if (collider_->world_) b->setGravity(ToBt(collider_->world_->gravity()));
  } else {
    b->setFlags(flags | BT_DISABLE_WORLD_GRAVITY);
    b->setGravity(btVector3(0, 0, 0));
  }
  if (!isKinematic_) {
    btVector3 inertia(0, 0, 0);
    btScalar m = std::max(mass_, 1e-4f);
    b->getCollisionShape()->calculateLocalInertia(m, inertia);
    b->setMassProps(m, inertia);
    b->updateInertiaTensor();
  }
}

void Rigidbody::SetMass(float m) {
  mass_ = m > 1e-4f ? m : 1e-4f;
  ApplySettings();
}
void Rigidbody::SetUseGravity(bool on) {
  useGravity_ = on;
  ApplySettings();
  WakeUp();
}
void Rigidbody::SetIsKinematic(bool on) {
  if (isKinematic_ == on) return;
  if (on) {
    velocity_ = angularVelocity_ = Vector3::zero();
    pending_.clear();
  }
  isKinematic_ = on;
  if (collider_) Rebind();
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
  return velocity_;
}

void Rigidbody::SetVelocity(Vector3 v) {
  if (isKinematic_) return;
  velocity_ = v;
  if (btRigidBody* b = body()) {
    b->setLinearVelocity(ToBt(v));
    b->activate(true);
  }
}

Vector3 Rigidbody::angularVelocity() const {
  if (isKinematic_) return {};
  if (btRigidBody* b = body()) return FromBt(b->getAngularVelocity()) * Mathf::Rad2Deg;
  return angularVelocity_;
}

void Rigidbody::SetAngularVelocity(Vector3 v) {
  if (isKinematic_) return;
  angularVelocity_ = v;
  if (btRigidBody* b = body()) {
    b->setAngularVelocity(ToBt(v * Mathf::Deg2Rad));
    b->activate(true);
  }
}

void Rigidbody::AddForce(Vector3 f, ForceMode mode) {
  if (isKinematic_) return;
  btRigidBody* b = body();
  if (!b) {
    // Not in a world yet: the instantaneous kinds still count once it joins one, the others act
    // on its first step there.
    if (mode == ForceMode::Impulse)
      velocity_ += f / mass_;
    else if (mode == ForceMode::VelocityChange)
      velocity_ += f;
    else
      pending_.push_back({f, mode, false});
    return;
  }
  switch (mode) {
    case ForceMode::Force:
      b->applyCentralForce(ToBt(f));
      break;
    case ForceMode::Acceleration:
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
  if (!b) {
    pending_.push_back({t, mode, true});
    return;
  }
  // Acceleration-like kinds scale by the inertia, as a change of spin that ignores the mass would.
  btVector3 v = ToBt(t);
  switch (mode) {
    case ForceMode::Force:
      b->applyTorque(v);
      break;
    case ForceMode::Acceleration:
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
  if (pending_.empty() || !body()) return;
  auto list = std::move(pending_);
  pending_.clear();
  for (const Pending& p : list) {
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
  velocity_ = angularVelocity_ = Vector3::zero();
  pending_.clear();
  SetIsKinematic(true);
}

bool Rigidbody::IsSleeping() const {
  btRigidBody* b = body();
  return b && !isKinematic_ && !b->isActive();
}

void Rigidbody::WakeUp() {
  if (btRigidBody* b = body()) b->activate(true);
}

}  // namespace engine
