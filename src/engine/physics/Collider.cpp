#include "engine/physics/Collider.hpp"

#include "engine/GameObject.hpp"
#include "engine/physics/PhysicsWorldImpl.hpp"

namespace engine {

Collider::Collider() = default;

Collider::Collider(const Collider& o)
    : Component(o), isTrigger_(o.isTrigger_), center_(o.center_), friction_(o.friction_), bounciness_(o.bounciness_) {}

Collider::~Collider() {
  if (world_) world_->impl().Remove(*this, false);
  if (body_) body_->collider_ = nullptr;
}

Vector3 Collider::WorldCenter() const { return transform().TransformPoint(center_); }
Quaternion Collider::WorldRotation() const { return transform().rotation(); }

void Collider::OnEnable() {
  world_ = &gameObject().scene().Extension<PhysicsWorld>();
  world_->impl().Add(*this);
}

void Collider::OnDisable() {
  if (world_) world_->impl().Remove(*this, true);
}

void Collider::ShapeChanged() {
  if (world_) world_->impl().Rebuild(*this);
}

void Collider::SetIsTrigger(bool on) {
  if (isTrigger_ == on) return;
  isTrigger_ = on;
  ShapeChanged();
}

void Collider::SetCenter(Vector3 c) {
  center_ = c;
  if (world_) world_->impl().Place(*this);
}

void Collider::SetFriction(float f) {
  friction_ = Mathf::Clamp01(f);
  if (object_) object_->setFriction(friction_);
}

void Collider::SetBounciness(float b) {
  bounciness_ = Mathf::Clamp01(b);
  if (object_) object_->setRestitution(bounciness_);
}

}  // namespace engine
