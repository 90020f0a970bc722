/*
 * Checks the arguments of queries and settings and hands the work to PhysicsWorldImpl. A query
 * first syncs, so that transforms changed since the last step count, then rejects unusable
 * numbers, builds a filter from mask and trigger mode, and searches along a finite path or around
 * a point. Ray, line and sphere casts clear the caller's hit at the start, so a miss never leaves
 * an old result in it.
 */
#include "engine/physics/PhysicsWorld.hpp"

#include <algorithm>
#include <cmath>

#include "engine/App.hpp"
#include "engine/physics/PhysicsWorldImpl.hpp"

namespace engine {

namespace {

struct QueryFilter : ColliderFilter {
  LayerMask mask;
  QueryTriggerInteraction triggers;
  QueryFilter(LayerMask m, QueryTriggerInteraction t) : mask(m), triggers(t) {}
  bool Accepts(const Collider& c) const override {
    // Layer 3 gives bit 8, which must be set in the mask. A layer outside 0 ... 31 gives 0 and is
    // refused even by the full mask.
    if (!(mask & Physics::LayerBit(c.gameObject().layer()))) return false;
    return triggers == QueryTriggerInteraction::Collide || !c.isTrigger();
  }
};

bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void Fill(RaycastHit& out, const PhysicsWorldImpl::Hit& h, float distance) {
  out.collider = h.collider;
  out.point = h.point;
  out.normal = h.normal;
  out.distance = distance;
}

}  // namespace

PhysicsWorld::PhysicsWorld(Scene& scene) : impl_(std::make_unique<PhysicsWorldImpl>(*this, scene)) {}
PhysicsWorld::~PhysicsWorld() = default;

Scene& PhysicsWorld::scene() const { return impl_->scene; }
void PhysicsWorld::FixedStep(float dt) { impl_->Step(dt); }
void PhysicsWorld::SyncTransforms() { impl_->Sync(); }
const std::vector<Collider*>& PhysicsWorld::colliders() const { return impl_->colliders; }

Vector3 PhysicsWorld::gravity() const { return impl_->gravity; }

void PhysicsWorld::SetGravity(Vector3 g) {
  impl_->gravity = g;
  impl_->world.setGravity(ToBt(g));
  // Bullet writes the new gravity into its active bodies, so each body puts its own settings back
  // afterwards.
  for (Collider* c : impl_->colliders)
    if (c->attachedRigidbody()) c->attachedRigidbody()->ApplySettings();
}

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
  if (a < 0 || a >= Physics::kLayerCount || b < 0 || b >= Physics::kLayerCount) {
    App::Current().log.Error("IgnoreLayerCollision: layers " + std::to_string(a) + " and " + std::to_string(b) +
                             " must be 0 ... 31");
    return;
  }
  // Without this return each repeat would rebuild every collider on both layers.
  if (GetIgnoreLayerCollision(a, b) == ignore) return;  // the game repeats this every frame
  // The table is kept symmetric: ignoring 3 and 5 clears bit 5 in row 3 and bit 3 in row 5, so a
  // lookup may use either order.
  auto set = [&](int x, int y) {
    uint32_t bit = 1u << y;
    auto& row = impl_->layerCollides[static_cast<size_t>(x)];
    row = ignore ? (row & ~bit) : (row | bit);
  };
  set(a, b);
  set(b, a);
  // Pairs already formed follow the new rule.
  impl_->RebuildLayer(a);
  if (b != a) impl_->RebuildLayer(b);
}

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const {
  // An invalid layer reads as not ignored, matching LayersCollide.
  if (a < 0 || a >= Physics::kLayerCount || b < 0 || b >= Physics::kLayerCount) return false;
  return !impl_->LayersCollide(a, b);
}

bool PhysicsWorld::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, LayerMask layerMask,
                           QueryTriggerInteraction triggers) {
  hit = RaycastHit{};
  impl_->Sync();
  float len = direction.magnitude();
  // Written as negated comparisons so that NaN fails too. An infinite maxDistance passes and is
  // cut down below.
  if (!(len > 1e-12f) || !(maxDistance > 0) || !Finite(origin) || !Finite(direction)) return false;
  Vector3 d = direction / len;
  // Turns an infinite ray into a segment with a real end point. An empty world gives 0, which ends
  // the query as a miss.
  float distance = impl_->ClipToWorld(origin, maxDistance, 0);
  if (!(distance > 0)) return false;
  QueryFilter f(layerMask, triggers);
  PhysicsWorldImpl::Hit h;
  if (!impl_->Ray(origin, origin + d * distance, f, h)) return false;
  // The fraction refers to the clipped length: 0.25 of a 40 unit segment is a distance of 10.
  Fill(hit, h, h.fraction * distance);
  return true;
}

bool PhysicsWorld::Linecast(Vector3 start, Vector3 end, RaycastHit& hit, LayerMask layerMask,
                            QueryTriggerInteraction triggers) {
  hit = RaycastHit{};
  impl_->Sync();
  // The limit is on the squared length, so it stands for about 1e-10 units.
  if (!Finite(start) || !Finite(end) || (end - start).sqrMagnitude() < 1e-20f) return false;
  QueryFilter f(layerMask, triggers);
  PhysicsWorldImpl::Hit h;
  if (!impl_->Ray(start, end, f, h)) return false;
  Fill(hit, h, Vector3::Distance(start, h.point));
  return true;
}

bool PhysicsWorld::SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit, float maxDistance,
                              LayerMask layerMask, QueryTriggerInteraction triggers) {
  // A zero, negative or NaN radius becomes a plain ray, which does its own reset and sync.
  if (!(radius > 0)) return Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
  hit = RaycastHit{};
  impl_->Sync();
  float len = direction.magnitude();
  if (!(len > 1e-12f) || !(maxDistance > 0) || !Finite(origin) || !Finite(direction) || !std::isfinite(radius))
    return false;
  Vector3 d = direction / len;
  float distance = impl_->ClipToWorld(origin, maxDistance, radius);
  if (!(distance > 0)) return false;
  QueryFilter f(layerMask, triggers);
  btSphereShape sphere(radius);
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(origin)));
  // What the sphere overlaps where it starts is not hit.
  std::vector<const btCollisionObject*> skip;
  // The raw pointers hold until the sweep is done, because nothing in between syncs or rebuilds.
  for (Collider* c : impl_->Overlap(probe, f)) skip.push_back(c->physicsState().object.get());
  PhysicsWorldImpl::Hit h;
  if (!impl_->Sweep(sphere, origin, origin + d * distance, f, skip, false, h)) return false;
  Fill(hit, h, h.fraction * distance);
  return true;
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(Vector3 position, float radius, LayerMask layerMask,
                                                   QueryTriggerInteraction triggers) {
  impl_->Sync();
  if (!(radius >= 0) || !std::isfinite(radius) || !Finite(position)) return {};
  QueryFilter f(layerMask, triggers);
  // A radius of zero still works as a point test, with a sphere just large enough for Bullet.
  btSphereShape sphere(std::max(radius, 1e-4f));
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(position)));
  return impl_->Overlap(probe, f);
}

}  // namespace engine
