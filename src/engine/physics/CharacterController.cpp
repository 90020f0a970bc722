#include "engine/physics/CharacterController.hpp"

#include <algorithm>
#include <cmath>

#include "engine/App.hpp"
#include "engine/physics/PhysicsWorldImpl.hpp"

namespace engine {

namespace {

// What the capsule is stopped by: solid colliders the layer matrix lets it meet, not itself and
// not its own hierarchy (hit boxes below the character).
struct BlockingFilter : ColliderFilter {
  const PhysicsWorldImpl* impl;
  const Collider* self;
  bool Accepts(const Collider& o) const override { return &o != self && !o.isTrigger() && impl->CanMeet(*self, o); }
};

enum class Pass { Up, Side, Down };

struct Ground {
  bool hit = false;
  Vector3 point;
  Vector3 normal;
};

}  // namespace

CharacterController::CharacterController() { SetCenter(Vector3(0, 1, 0)); }

Vector3 CharacterController::WorldCenter() const { return transform().position() + center(); }

Collider::ShapeSpec CharacterController::Spec() const {
  ShapeSpec s;
  s.kind = Kind::Capsule;
  s.axis = 1;
  s.radius = radius_;
  s.height = std::max(height_, 2 * radius_);
  return s;
}

void CharacterController::SetHeight(float h) {
  height_ = std::max(h, 0.0f);
  ShapeChanged();
}

void CharacterController::SetRadius(float r) {
  radius_ = std::max(r, 0.001f);
  ShapeChanged();
}

CollisionFlags CharacterController::Move(Vector3 motion) {
  // A controller outside a world (disabled, inactive) does not move, as the engine refuses it.
  ColliderState& state = physicsState();
  if (!state.world || !state.object) return CollisionFlags::None;
  // Syncing may hand this controller to another world (its object was kept across a load).
  PhysicsWorld* before = state.world;
  before->impl().Sync();
  if (state.world != before) {
    if (!state.world || !state.object) return CollisionFlags::None;
    state.world->impl().Sync();
  }
  PhysicsWorldImpl& w = state.world->impl();

  BlockingFilter filter;
  filter.impl = &w;
  filter.self = this;
  const auto& shape = static_cast<const btConvexShape&>(*state.shape);
  const btCollisionObject* const skip[] = {state.object.get()};  // no heap: Move runs every frame
  const float halfSegment = std::max(0.0f, Spec().height * 0.5f - radius_);
  const float walkableCos = std::cos(slopeLimit_ * Mathf::Deg2Rad);
  const Vector3 start = WorldCenter();

  // Out of anything it overlaps first (a shape grown in place, a body pushed into it).
  Vector3 pos = start;
  for (int i = 0; i < 4; ++i) {
    Vector3 push;
    if (!w.Penetration(*this, filter, push)) break;
    pos += push * 1.001f;
    state.object->setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(pos)));
  }

  auto flagFor = [&](Vector3 point, Vector3 centre) {
    if (point.y <= centre.y - halfSegment + 1e-3f) return CollisionFlags::Below;
    if (point.y >= centre.y + halfSegment - 1e-3f) return CollisionFlags::Above;
    return CollisionFlags::Sides;
  };

  // One sweep-and-slide pass; returns the new centre.
  auto pass = [&](Vector3 p, Vector3 motionLeft, Pass kind, CollisionFlags& flags, Ground* ground) {
    const Vector3 original = motionLeft;
    for (int i = 0; i < kMaxSlideIterations; ++i) {
      float len = motionLeft.magnitude();
      if (len < 1e-6f) break;
      Vector3 dir = motionLeft / len;
      PhysicsWorldImpl::Hit hit;
      if (!w.Sweep(shape, p, p + motionLeft, filter, skip, true, hit)) {
        p += motionLeft;
        break;
      }
      float travel = std::max(0.0f, hit.fraction * len - skinWidth_);
      p += dir * travel;
      flags |= flagFor(hit.point, p);
      Vector3 n = hit.normal;
      bool walkable = n.y >= walkableCos - 1e-5f;
      if (kind == Pass::Down && ground) *ground = {true, hit.point, n};
      if (kind == Pass::Up || (kind == Pass::Down && walkable)) break;
      // Ground too steep to walk up is a wall to a walking body.
      if (kind == Pass::Side && !walkable) {
        n.y = 0;
        if (n.sqrMagnitude() < 1e-8f) break;
        n = n.normalized();
      }
      motionLeft = dir * (len - travel);
      motionLeft -= n * Vector3::Dot(motionLeft, n);
      if (Vector3::Dot(motionLeft, original) <= 0) break;
    }
    return p;
  };

  // Is the ground under a down-pass contact walkable? A contact on an edge reports a slanted
  // normal, so the face just inside the edge decides.
  auto walkableGround = [&](const Ground& g) {
    if (g.normal.y >= walkableCos - 1e-5f) return true;
    Vector3 inward(-g.normal.x, 0, -g.normal.z);
    inward = inward.normalized() * 0.05f;
    PhysicsWorldImpl::Hit hit;
    Vector3 from = g.point + inward + Vector3(0, 0.1f, 0);
    if (!w.Ray(from, from + Vector3(0, -0.2f, 0), filter, hit)) return false;
    return hit.normal.y >= walkableCos - 1e-5f;
  };

  const Vector3 horizontal(motion.x, 0, motion.z);
  const float up = std::max(motion.y, 0.0f);
  const float down = std::max(-motion.y, 0.0f);
  const bool tryStep = stepOffset_ > 0 && horizontal.sqrMagnitude() > 1e-12f;
  // The ground the feet stand on (they hover a skin width above it).
  const float feet = pos.y - halfSegment - radius_ - skinWidth_;
  Vector3 result = pos;
  CollisionFlags flags = CollisionFlags::None;
  float progress = -1;  // horizontal distance of the move kept so far
  for (int attempt = 0; attempt < 2; ++attempt) {
    float step = attempt == 0 && tryStep ? stepOffset_ : 0.0f;
    CollisionFlags attemptFlags = CollisionFlags::None;
    Vector3 p = pos;
    float rise = 0;
    if (up + step > 0) {
      CollisionFlags upFlags = CollisionFlags::None;
      Vector3 q = pass(p, Vector3(0, up + step, 0), Pass::Up, upFlags, nullptr);
      rise = q.y - p.y;
      p = q;
      if (rise < up - 1e-4f) attemptFlags |= CollisionFlags::Above;
    }
    if (horizontal.sqrMagnitude() > 1e-12f) p = pass(p, horizontal, Pass::Side, attemptFlags, nullptr);
    float fall = down + std::max(0.0f, rise - up);
    Ground ground;
    if (fall > 0) p = pass(p, Vector3(0, -fall, 0), Pass::Down, attemptFlags, &ground);
    // A step that lands on ground too steep to stand on is no step: move again without it.
    if (step > 0 && ground.hit && p.y > pos.y + 1e-3f && !walkableGround(ground)) continue;
    // Nor is one onto ground higher than the step offset above where the feet stood: lifted by the
    // offset, the round bottom would slide up an edge taller than it.
    if (step > 0 && ground.hit && ground.point.y > feet + stepOffset_ + 1e-3f) continue;
    float moved = Vector3(p.x - pos.x, 0, p.z - pos.z).magnitude();
    if (moved > progress + 1e-4f) {
      result = p;
      progress = moved;
      flags = attemptFlags;
    }
    // Lifted by the offset, the capsule may meet the edge of a ceiling it fits under at its own
    // height (a crouching player under a low roof): a stepped move that met something on its way is
    // compared with one without the step, and the one that gets further is kept.
    if (step == 0 || !Any(attemptFlags & (CollisionFlags::Sides | CollisionFlags::Above))) break;
  }

  Vector3 delta = result - start;
  Transform& t = transform();
  t.SetPosition(t.position() + delta);
  w.Place(*this);
  state.syncedVersion = t.version();
  collisionFlags_ = flags;
  float dt = app().time.deltaTime;
  velocity_ = dt > 0 ? delta / dt : Vector3::zero();
  return flags;
}

}  // namespace engine
