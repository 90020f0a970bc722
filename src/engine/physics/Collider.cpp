/*
 * Holds the settings of a collider and passes each change on to the physics world it is in, as a
 * rebuilt object, a new placement or a single changed number. Outside a world the setters only
 * store the value, which is read when the collider joins one.
 */
#include "engine/physics/Collider.hpp"

#include "engine/GameObject.hpp"
#include "engine/physics/PhysicsWorldImpl.hpp"

namespace engine {

Collider::Collider() = default;

Collider::Collider(const Collider& o)
    : Component(o), isTrigger_(o.isTrigger_), center_(o.center_), friction_(o.friction_), bounciness_(o.bounciness_) {}

Collider::~Collider() {
  // No exits go out from here: the derived part is already gone, so receivers would meet a
  // half-destroyed collider.
  if (state_.world) state_.world->impl().Remove(*this, false);
  if (state_.body) state_.body->physicsState().collider = nullptr;
}

Vector3 Collider::WorldCenter() const { return transform().TransformPoint(center_); }
Quaternion Collider::WorldRotation() const { return transform().rotation(); }

void Collider::OnEnable() {
  state_.world = &gameObject().scene().Extension<PhysicsWorld>();
  state_.world->impl().Add(*this);
}

void Collider::OnDisable() {
  if (state_.world) state_.world->impl().Remove(*this, true);
}

void Collider::ShapeChanged() {
  if (state_.world) state_.world->impl().Rebuild(*this);
}

void Collider::SetIsTrigger(bool on) {
  if (isTrigger_ == on) return;
  isTrigger_ = on;
  // The flag decides the filter group and the contact response, both set when the Bullet object is
  // built.
  ShapeChanged();
}

void Collider::SetCenter(Vector3 c) {
  center_ = c;
  // The centre shifts the placement and not the shape, so moving the object is enough.
  if (state_.world) state_.world->impl().Place(*this);
}

void Collider::SetFriction(float f) {
  friction_ = Mathf::Clamp01(f);
  if (state_.object) state_.object->setFriction(friction_);
}

void Collider::SetBounciness(float b) {
  bounciness_ = Mathf::Clamp01(b);
  if (state_.object) state_.object->setRestitution(bounciness_);
}

}  // namespace engine
