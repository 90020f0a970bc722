/*
 * Mirrors the colliders of one scene as Bullet objects, advances the simulation and answers the
 * ray, sweep, overlap and penetration queries. Add and Remove keep the collider list in id order,
 * while BuildObject and DestroyObject create and drop the Bullet side. Step first pulls transform
 * changes into Bullet through Sync, then simulates, writes active dynamic bodies back to their
 * transforms, and finally collects overlaps and contacts for the pair tracker, which sends the
 * events. The queries run a callback that keeps its result as it goes, and a ColliderFilter
 * decides which colliders count. Equal hits are settled by the lower id, so results do not depend
 * on Bullet's traversal order.
 */
#include "engine/physics/PhysicsWorldImpl.hpp"

#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

#include <algorithm>
#include <cmath>

#include "engine/App.hpp"
#include "engine/physics/Collision.hpp"
#include "engine/physics/RayShape.hpp"

namespace engine {

namespace {

// Two surfaces meet with the average of their friction and bounciness (the defaults of the
// engine's materials); Bullet would multiply them, so a bouncy body would not bounce off a floor.
btScalar AverageFriction(const btCollisionObject* a, const btCollisionObject* b) {
  return (a->getFriction() + b->getFriction()) * btScalar(0.5);
}
btScalar AverageRestitution(const btCollisionObject* a, const btCollisionObject* b) {
  // A bounciness of 0.8 against a floor of 0 gives 0.4, where a product would give 0.
  return (a->getRestitution() + b->getRestitution()) * btScalar(0.5);
}

// Collision filter groups: statics never pair with statics, kinematic objects (character
// controllers, kinematic bodies) not with statics or each other; triggers never pair at all, their
// overlaps are found by contact tests of the movers.
void GroupOf(const Collider& c, bool dynamic, bool kinematic, int& group, int& mask) {
  using P = btBroadphaseProxy;
  // The trigger test comes first, so a trigger with a body still lands in the sensor group. Its
  // empty mask is enough to refuse a pair, because both sides have to accept each other.
  if (c.isTrigger()) {
    group = P::SensorTrigger;
    mask = 0;
  } else if (dynamic) {
    group = P::DefaultFilter;
    mask = P::AllFilter;
  } else if (kinematic) {
    group = P::KinematicFilter;
    // AllFilter has every bit set, so the XOR clears just the two named groups. A static's mask
    // does accept kinematic objects, but this side refuses, and that settles it.
    mask = P::AllFilter ^ (P::StaticFilter | P::KinematicFilter);
  } else {
    group = P::StaticFilter;
    mask = P::AllFilter ^ P::StaticFilter;
  }
}

// Finds the body that is to move this collider: the first live one on the same object that is
// unclaimed or already tied to it. With two colliders and one body, the collider built first gets
// the body and the other becomes a static object. Character controllers move themselves and get
// none.
Rigidbody* LiveRigidbodyFor(Collider& c) {
  if (dynamic_cast<CharacterController*>(&c)) return nullptr;
  for (Rigidbody* r : c.gameObject().GetComponents<Rigidbody>())
    if (r->isActiveAndEnabled() && (!r->collider() || r->collider() == &c)) return r;
  return nullptr;
}

// The broadphase hands over every collider whose bounds the ray crosses; the exact test decides.
struct RayCallback : btBroadphaseRayCallback {
  // The two points must differ, since the direction is divided by the length; Ray turns away
  // shorter segments beforehand. With a unit direction, the distances compared below are world
  // units along the ray.
  RayCallback(const ColliderFilter& f, Vector3 from, Vector3 to) : filter(f), origin(from) {
    Vector3 delta = to - from;
    length = delta.magnitude();
    dir = delta / length;
    for (int i = 0; i < 3; ++i) {
      // An axis the ray does not move along gets a huge inverse instead of a division by zero. The
      // signs tell Bullet which side of a bounding box the ray enters first.
      m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
      m_signs[i] = m_rayDirectionInverse[i] < 0;
    }
    m_lambda_max = length;
  }
  // Each path returns true, so the traversal goes on to the remaining candidates. They do not
  // arrive sorted by distance, which is why the nearest hit is tracked here.
  bool process(const btBroadphaseProxy* proxy) override {
    Collider* c = PhysicsWorldImpl::ColliderOf(proxy);
    const btCollisionObject* object = c ? c->physicsState().object.get() : nullptr;
    if (!object || !filter.Accepts(*c)) return true;
    float t;
    Vector3 n;
    if (!RayShape(c->Spec(), object->getWorldTransform(), origin, dir, t, n) || t > length) return true;
    // Hits at distance 5 on ids 7 and 3 give id 3, whichever is handed over first.
    if (best.collider && (t > bestDistance || (t == bestDistance && c->id() > best.collider->id()))) return true;
    best.collider = c;
    best.normal = n;
    bestDistance = t;
    return true;
  }
  const ColliderFilter& filter;
  Vector3 origin, dir;
  float length = 0, bestDistance = 0;
  PhysicsWorldImpl::Hit best;
};

// Keeps the first surface met by a swept shape. Returning the unchanged closest fraction rejects a
// hit without shortening the rest of the sweep.
struct SweepCallback : btCollisionWorld::ConvexResultCallback {
  SweepCallback(const ColliderFilter& f, std::span<const btCollisionObject* const> skip, Vector3 dir, bool reject)
      : filter(f), skip(skip), dir(dir), rejectReceding(reject) {}
  // Replaces Bullet's own group and mask test, so triggers, whose mask is 0, can be hit when the
  // filter accepts them.
  bool needsCollision(btBroadphaseProxy* p) const override {
    const Collider* c = PhysicsWorldImpl::ColliderOf(p);
    if (!c || !filter.Accepts(*c)) return false;
    return std::find(skip.begin(), skip.end(), p->m_clientObject) == skip.end();
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    Collider* c = PhysicsWorldImpl::ColliderOf(r.m_hitCollisionObject);
    if (!c) return m_closestHitFraction;
    // A normal is a direction, so a local one is only rotated into world space, not translated.
    btVector3 nb = normalInWorldSpace ? r.m_hitNormalLocal
                                      : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    Vector3 n = FromBt(nb).normalized();
    // A surface the shape moves along or away from does not stop it.
    if (rejectReceding && Vector3::Dot(n, dir) > -1e-4f) return m_closestHitFraction;
    float fraction = static_cast<float>(r.m_hitFraction);
    if (best.collider && (fraction > best.fraction || (fraction == best.fraction && c->id() > best.collider->id())))
      return m_closestHitFraction;
    best.collider = c;
    best.fraction = fraction;
    best.normal = n;
    best.point = FromBt(r.m_hitPointLocal);  // Bullet reports the point in world space
    // The limit stays a hair beyond the hit, so that a second surface at the same fraction is
    // still reported and the id can decide. A hit at 0.4 leaves the limit at 0.400001; the cap
    // keeps it from passing the end of the sweep.
    m_closestHitFraction = std::min<btScalar>(1, r.m_hitFraction + btScalar(1e-6));
    return m_closestHitFraction;
  }
  const ColliderFilter& filter;
  std::span<const btCollisionObject* const> skip;
  Vector3 dir;
  bool rejectReceding;
  PhysicsWorldImpl::Hit best;
};

// Collects the colliders that touch the probe. Bullet calls back once per contact point, so one
// collider can be in `found` several times and users have to remove the repeats.
struct OverlapCallback : btCollisionWorld::ContactResultCallback {
  OverlapCallback(const ColliderFilter& f, const btCollisionObject& probe) : filter(f), probe(probe) {}
  bool needsCollision(btBroadphaseProxy* p) const override {
    const Collider* c = PhysicsWorldImpl::ColliderOf(p);
    return c && filter.Accepts(*c);
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                           const btCollisionObjectWrapper* w1, int, int) override {
    // The distance is positive across a gap and negative in an overlap. A gap of 0.00005 still
    // counts as touching, one of 0.001 does not.
    if (cp.getDistance() > btScalar(1e-4)) return 0;
    // Bullet may pass the probe as either of the two objects, so the other one is picked by
    // address.
    const btCollisionObject* other =
        w0->getCollisionObject() == &probe ? w1->getCollisionObject() : w0->getCollisionObject();
    if (Collider* c = PhysicsWorldImpl::ColliderOf(other)) found.push_back(c);
    return 0;
  }
  const ColliderFilter& filter;
  const btCollisionObject& probe;
  std::vector<Collider*> found;
};

// Records, for each object that `self` is sunk into, the vector that leads out of its deepest
// contact.
struct PenetrationCallback : btCollisionWorld::ContactResultCallback {
  PenetrationCallback(const ColliderFilter& f, const btCollisionObject& self) : filter(f), self(self) {}
  bool needsCollision(btBroadphaseProxy* p) const override {
    const Collider* c = PhysicsWorldImpl::ColliderOf(p);
    return c && filter.Accepts(*c);
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                           const btCollisionObjectWrapper* w1, int, int) override {
    float depth = -static_cast<float>(cp.getDistance());
    if (depth <= 1e-4f) return 0;
    bool selfIsA = w0->getCollisionObject() == &self;
    const btCollisionObject* other = selfIsA ? w1->getCollisionObject() : w0->getCollisionObject();
    Vector3 n = FromBt(cp.m_normalWorldOnB);  // from B towards A
    // After this the normal points towards `self` in both orders, so moving along it separates the
    // shapes.
    if (!selfIsA) n = -n;
    // One entry per object keeps several points of the same surface from adding up: four corners
    // sunk 0.02 into a floor give a push of 0.02, not 0.08. The normal has unit length, so the
    // length of a stored vector is its depth.
    auto it = std::find_if(deepest.begin(), deepest.end(), [&](auto& e) { return e.first == other; });
    if (it == deepest.end())
      deepest.push_back({other, n * depth});
    else if (depth > it->second.magnitude())
      it->second = n * depth;
    return 0;
  }
  const ColliderFilter& filter;
  const btCollisionObject& self;
  std::vector<std::pair<const btCollisionObject*, Vector3>> deepest;
};

}  // namespace

// Bullet asks this when it is about to form a pair, and a formed pair is kept. A later change of
// layer or layer rule therefore needs the object rebuilt, as Sync and RebuildLayer do.
bool PhysicsWorldImpl::LayerPairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  bool collides = (p0->m_collisionFilterGroup & p1->m_collisionFilterMask) != 0 &&
                  (p1->m_collisionFilterGroup & p0->m_collisionFilterMask) != 0;
  if (!collides) return false;
  Collider* a = ColliderOf(p0);
  Collider* b = ColliderOf(p1);
  if (!a || !b) return true;
  if (a->isTrigger() || b->isTrigger()) return false;
  return impl->CanMeet(*a, *b);
}

PhysicsWorldImpl::PhysicsWorldImpl(PhysicsWorld& owner, Scene& scene) : owner(owner), scene(scene) {
  // These two callbacks are globals of Bullet shared by all worlds; each world installs the same
  // functions, so the order of construction does not matter.
  gCalculateCombinedFrictionCallback = &AverageFriction;
  gCalculateCombinedRestitutionCallback = &AverageRestitution;
  // Every bit set means that all layers collide with each other at the start.
  layerCollides.fill(0xFFFFFFFFu);
  filter.impl = this;
  world.getPairCache()->setOverlapFilterCallback(&filter);
  world.setGravity(ToBt(gravity));
  // Static geometry is moved only by Place, which refreshes its bounds itself.
  world.setForceUpdateAllAabbs(false);
}

PhysicsWorldImpl::~PhysicsWorldImpl() {
  // Works on a copy, because Remove erases from `colliders`.
  auto list = colliders;
  for (Collider* c : list) {
    bool moved = &c->gameObject().scene() != &scene && !c->destroyed() && c->isActiveAndEnabled();
    // No exits go out while the world is being torn down.
    Remove(*c, false);
    // An object that moved to another scene (kept across loads) takes its collider along.
    if (moved) {
      // The id came from this world, so Add on the new one hands out a fresh id there.
      PhysicsWorld& to = c->gameObject().scene().Extension<PhysicsWorld>();
      c->physicsState().world = &to;
      to.impl().Add(*c);
    }
  }
}

// ---- helpers ----

bool PhysicsWorldImpl::Related(const Collider& a, const Collider& b) {
  // Asked in both directions, as either collider may be the ancestor.
  const Transform& ta = a.transform();
  const Transform& tb = b.transform();
  return ta.IsChildOf(tb) || tb.IsChildOf(ta);
}

bool PhysicsWorldImpl::IsDynamic(const Collider& c) {
  const Rigidbody* b = c.attachedRigidbody();
  return b && !b->isKinematic();
}

// Only movers search for trigger overlaps, so two colliders that are neither bodies nor
// controllers raise no trigger events with each other.
bool PhysicsWorldImpl::IsMover(const Collider& c) {
  return c.attachedRigidbody() != nullptr || dynamic_cast<const CharacterController*>(&c) != nullptr;
}

bool PhysicsWorldImpl::LayersCollide(int a, int b) const {
  // Layers outside 0 to 31 collide with everything. The check also protects the array access and
  // the shift below, which looks at bit `b` of row `a`: layers 3 and 5 read bit 5 of row 3.
  if (a < 0 || a >= Physics::kLayerCount || b < 0 || b >= Physics::kLayerCount) return true;
  return (layerCollides[static_cast<size_t>(a)] >> b) & 1u;
}

// The Bullet frame sits at the collider's centre rather than at the transform's origin; Step has
// to take that offset out again when it writes a body back.
btTransform PhysicsWorldImpl::FrameOf(const Collider& c) const {
  return btTransform(ToBt(c.WorldRotation()), ToBt(c.WorldCenter()));
}

// ---- membership ----

void PhysicsWorldImpl::Add(Collider& c) {
  ColliderState& s = c.physicsState();
  // A collider that rejoins the same world keeps its id, and with it its place in creation order.
  // One coming from another world gets a new id, because ids are counted per world.
  if (s.idWorld != &owner || s.id == 0) {
    s.id = nextId++;
    s.idWorld = &owner;
  }
  s.world = &owner;
  // The list stays sorted by id: id 3 rejoining 1, 2, 5 goes in before 5.
  auto it = std::lower_bound(colliders.begin(), colliders.end(), &c,
                             [](const Collider* x, const Collider* y) { return x->id() < y->id(); });
  colliders.insert(it, &c);
  BuildObject(c);
}

void PhysicsWorldImpl::Remove(Collider& c, bool deliverExits) {
  // Taking the object down first saves a dynamic body's velocities. The world pointer is cleared
  // before the exits go out, so receivers already find the collider outside the world.
  DestroyObject(c);
  auto it = std::find(colliders.begin(), colliders.end(), &c);
  if (it != colliders.end()) colliders.erase(it);
  c.physicsState().world = nullptr;
  // Its overlaps end now, while the collider is still valid for the receivers.
  pairs.EndPairsOf(c.id(), deliverExits);
}

// Changes the Bullet objects but not the id, the list or the tracked pairs, so no exits are sent
// here. A dynamic body's velocities survive because DestroyObject stores them and BuildObject
// hands them back.
void PhysicsWorldImpl::Rebuild(Collider& c) {
  DestroyObject(c);
  BuildObject(c);
}

void PhysicsWorldImpl::BuildObject(Collider& c) {
  ColliderState& state = c.physicsState();
  Transform& t = c.transform();
  // Records the state the object is built from, so that the next Sync does not take it for a
  // change.
  state.syncedVersion = t.version();
  state.syncedScale = t.lossyScale();
  state.syncedLayer = c.gameObject().layer();

  Collider::ShapeSpec s = c.Spec();
  switch (s.kind) {
    case Collider::Kind::Box: {
      // The floor of 1e-4 gives a flat box some volume. For the margin below, a smallest half
      // extent of 0.05 gives 0.025, while 1 gives the usual 0.04.
      Vector3 h(std::max(s.halfExtents.x, 1e-4f), std::max(s.halfExtents.y, 1e-4f), std::max(s.halfExtents.z, 1e-4f));
      auto box = std::make_unique<btBoxShape>(ToBt(h));
      // Thin boxes keep their full size: the margin stays well inside the smallest half extent.
      box->setMargin(std::min(btScalar(0.04), btScalar(std::min({h.x, h.y, h.z}) * 0.5f)));
      state.shape = std::move(box);
      break;
    }
    case Collider::Kind::Sphere:
      state.shape = std::make_unique<btSphereShape>(std::max(s.radius, 1e-4f));
      break;
    case Collider::Kind::Capsule: {
      float r = std::max(s.radius, 1e-4f);
      // The spec's height includes both caps, whereas Bullet wants the part between them: height 2
      // with radius 0.5 leaves 1. A height below the diameter leaves 0, which is a sphere.
      float cylinder = std::max(0.0f, s.height - 2 * r);
      if (s.axis == 0)
        state.shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
      else if (s.axis == 2)
        state.shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
      else
        state.shape = std::make_unique<btCapsuleShape>(r, cylinder);
      break;
    }
  }

  btTransform frame = FrameOf(c);
  Rigidbody* rb = LiveRigidbodyFor(c);
  bool controller = dynamic_cast<CharacterController*>(&c) != nullptr;
  int group = 0, mask = 0;
  if (rb) {
    bool kinematic = rb->isKinematic();
    // Bullet takes mass 0 to mean immovable, so a dynamic body gets at least 1e-4 and a kinematic
    // one exactly 0.
    btScalar mass = kinematic ? 0 : std::max(rb->mass(), 1e-4f);
    btVector3 inertia(0, 0, 0);
    if (!kinematic) state.shape->calculateLocalInertia(mass, inertia);
    // There is no motion state; Step reads the body's world transform directly and writes it to
    // the Transform.
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, state.shape.get(), inertia);
    info.m_startWorldTransform = frame;
    info.m_friction = c.friction();
    info.m_restitution = c.bounciness();
    info.m_rollingFriction = 0.01f;
    info.m_spinningFriction = 0.01f;
    auto body = std::make_unique<btRigidBody>(info);
    body->setUserPointer(&c);
    // Without contact response overlaps can be found, but nothing is pushed.
    if (c.isTrigger()) body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    if (kinematic) {
      body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
      // Kept from falling asleep, so bodies it is moved into still react to it.
      body->setActivationState(DISABLE_DEACTIVATION);
    }
    // Body and collider point at each other from here until DestroyObject clears both links.
    state.body = rb;
    rb->physicsState().collider = &c;
    GroupOf(c, !kinematic, kinematic, group, mask);
    // The raw pointer stays usable after ownership moves into the state.
    btRigidBody* raw = body.get();
    state.object = std::move(body);
    rb->ApplySettings();
    world.addRigidBody(raw, group, mask);
    rb->ApplySettings();  // adding resets the gravity of bodies that use the world's
    if (!kinematic) {
      // Velocities go in once the body is in the world, and the pending forces come after them.
      // The engine's side uses degrees per second: 180 becomes about 3.14 for Bullet.
      raw->setLinearVelocity(ToBt(rb->physicsState().velocity));
      raw->setAngularVelocity(ToBt(rb->physicsState().angularVelocity * Mathf::Deg2Rad));
      rb->ApplyPending();
    }
  } else {
    auto obj = std::make_unique<btCollisionObject>();
    obj->setCollisionShape(state.shape.get());
    obj->setWorldTransform(frame);
    obj->setUserPointer(&c);
    obj->setFriction(c.friction());
    obj->setRestitution(c.bounciness());
    int flags = obj->getCollisionFlags();
    if (c.isTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (controller) {
      flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
      obj->setActivationState(DISABLE_DEACTIVATION);
    } else {
      flags |= btCollisionObject::CF_STATIC_OBJECT;
      // Asleep, the step leaves its bounds alone (Place refreshes them when it moves); moving
      // bodies still meet it, as one awake side is enough.
      obj->setActivationState(ISLAND_SLEEPING);
    }
    obj->setCollisionFlags(flags);
    GroupOf(c, false, controller, group, mask);
    btCollisionObject* raw = obj.get();
    state.object = std::move(obj);
    world.addCollisionObject(raw, group, mask);
  }
}

void PhysicsWorldImpl::DestroyObject(Collider& c) {
  ColliderState& state = c.physicsState();
  // Without an object there is nothing to undo, so a repeated call does no harm.
  if (!state.object) return;
  if (btRigidBody* b = btRigidBody::upcast(state.object.get())) {
    // The velocities have to be read before the object goes; they wait in the body's state until
    // the next build.
    if (state.body && !state.body->isKinematic()) {
      state.body->physicsState().velocity = FromBt(b->getLinearVelocity());
      state.body->physicsState().angularVelocity = FromBt(b->getAngularVelocity()) * Mathf::Rad2Deg;
    }
    world.removeRigidBody(b);
  } else {
    world.removeCollisionObject(state.object.get());
  }
  // The world has let go of the object by now. The object goes before the shape, because it holds
  // a plain pointer to it.
  state.object.reset();
  state.shape.reset();
  if (state.body) {
    // Releases the body, so that a later build can tie it to this collider or to another.
    state.body->physicsState().collider = nullptr;
    state.body = nullptr;
  }
}

// Moves the existing object without rebuilding it, which is enough as long as shape, scale and
// layer are unchanged.
void PhysicsWorldImpl::Place(Collider& c) {
  btCollisionObject* object = c.physicsState().object.get();
  if (!object) return;
  btTransform frame = FrameOf(c);
  // A transform that changed and came back (or a parent that moved a child's collider nowhere)
  // leaves the bounds and the broadphase alone.
  if (object->getWorldTransform() == frame) return;
  object->setWorldTransform(frame);
  if (btRigidBody* b = btRigidBody::upcast(object)) {
    // Bullet works out a kinematic body's velocity from the difference between these two
    // transforms. Setting both makes the move a jump without velocity.
    b->setInterpolationWorldTransform(frame);
    // A sleeping dynamic body would otherwise hang at its new place, since the simulation leaves
    // sleepers alone.
    if (!b->isStaticOrKinematicObject()) b->activate(true);
  }
  world.updateSingleAabb(object);
}

// Pairs formed under the old layer rules persist in Bullet, so the objects are made anew to have
// them filtered again. Rebuild leaves the list alone, so looping over it directly works.
void PhysicsWorldImpl::RebuildLayer(int layer) {
  for (Collider* c : colliders)
    if (c->gameObject().layer() == layer) Rebuild(*c);
}

// ---- the step ----

void PhysicsWorldImpl::Sync() {
  // Colliders whose object changed scene are set aside, as removing them inside the loop would
  // alter the list being walked.
  std::vector<Collider*> moved;
  for (Collider* c : colliders) {
    GameObject& o = c->gameObject();
    if (&o.scene() != &scene) {
      moved.push_back(c);
      continue;
    }
    ColliderState& state = c->physicsState();
    if (o.layer() != state.syncedLayer) {
      Rebuild(*c);  // its pairs are formed anew under the new layer
      continue;
    }
    Transform& t = o.transform();
    // An unchanged version means an unmoved transform, which spares the work for colliders at
    // rest.
    if (t.version() == state.syncedVersion) continue;
    state.syncedVersion = t.version();
    Vector3 s = t.lossyScale();
    // The scale is built into the shape, so a new scale needs a new shape; a plain move only needs
    // Place.
    if (s.x != state.syncedScale.x || s.y != state.syncedScale.y || s.z != state.syncedScale.z) {
      Rebuild(*c);
      continue;
    }
    Place(*c);
  }
  for (Collider* c : moved) {
    Remove(*c, true);
    // The exits just delivered may have disabled or destroyed the collider, so its state is
    // checked after Remove, not before.
    if (!c->destroyed() && c->isActiveAndEnabled()) {
      PhysicsWorld& to = c->gameObject().scene().Extension<PhysicsWorld>();
      c->physicsState().world = &to;
      to.impl().Add(*c);
    }
  }
}

void PhysicsWorldImpl::Step(float dt) {
  Sync();
  // With 0 substeps Bullet advances by exactly `dt` in one go and carries no remainder over. A
  // `dt` of 0 skips the simulation, but overlaps and contacts are still brought up to date.
  if (dt > 0) world.stepSimulation(dt, 0, dt);
  for (Collider* c : colliders) {
    if (!IsDynamic(*c)) continue;
    auto* b = btRigidBody::upcast(c->physicsState().object.get());
    // A sleeping body has not moved, so its transform is left untouched.
    if (!b || !b->isActive()) continue;
    const btTransform& tr = b->getWorldTransform();
    Quaternion r = FromBt(tr.getRotation());
    Transform& t = c->transform();
    // Undoes the centre offset of FrameOf: with centre (0, 1, 0), scale 2 and no rotation, a
    // Bullet origin at height 5 puts the transform at height 3.
    Vector3 offset = r * Vector3::Scale(c->center(), t.lossyScale());
    t.SetPositionAndRotation(FromBt(tr.getOrigin()) - offset, r);
    // Marks the body's own motion as synced; otherwise the next Sync would take it for an outside
    // move.
    c->physicsState().syncedVersion = t.version();
  }
  UpdateTriggers();
  UpdateContacts();
}

void PhysicsWorldImpl::UpdateTriggers() {
  struct MoverFilter : ColliderFilter {
    const PhysicsWorldImpl* impl;
    const Collider* self;
    bool Accepts(const Collider& o) const override {
      // At least one side must be a trigger; two solid colliders are left to UpdateContacts.
      return &o != self && (self->isTrigger() || o.isTrigger()) && impl->CanMeet(*self, o);
    }
  };
  PairTracker::Overlaps now;
  for (Collider* c : colliders) {
    btCollisionObject* object = c->physicsState().object.get();
    if (!IsMover(*c) || !object) continue;
    MoverFilter f;
    f.impl = this;
    f.self = c;
    OverlapCallback cb(f, *object);
    world.contactTest(object, cb);
    // Two movers find each other from both sides, and one collider may be listed per contact
    // point. The key is the same each time, so the map keeps a single entry.
    for (Collider* o : cb.found)
      now.emplace(PairTracker::KeyOf(*c, *o), c->id() < o->id() ? std::pair{c, o} : std::pair{o, c});
  }

  // Events go out only after the scan, because receivers may disable or destroy colliders and so
  // change the list it walks.
  pairs.UpdateTriggers(now);
}

void PhysicsWorldImpl::UpdateContacts() {
  PairTracker::Touches now;
  int n = dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    int k = m->getNumContacts();
    // A manifold can exist as soon as the bounds overlap, without any contact yet.
    if (k == 0) continue;
    Collider* a = ColliderOf(m->getBody0());
    Collider* b = ColliderOf(m->getBody1());
    if (!a || !b || a->isTrigger() || b->isTrigger()) continue;
    // Two kinematic objects raise no collision events; at least one side has to be a dynamic body.
    if (!IsDynamic(*a) && !IsDynamic(*b)) continue;
    // Touch wants the lower id as `a`, whatever order Bullet chose. With ids 9 and 4 the colliders
    // trade places and the normals below are flipped to match.
    bool swap = a->id() > b->id();
    PairTracker::Touch touch{swap ? b : a, swap ? a : b, {}};
    for (int j = 0; j < k; ++j) {
      const btManifoldPoint& pt = m->getContactPoint(j);
      // Bullet also keeps points of shapes that are close but apart. If none is within the limit,
      // the pair does not count as touching.
      if (pt.getDistance() > kContactDistance) continue;
      ContactPoint cp;
      // The halfway point between the two surfaces: heights 0.02 and 0 give 0.01.
      cp.point = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * btScalar(0.5));
      cp.normal = FromBt(pt.m_normalWorldOnB);  // from body1 towards body0
      if (swap) cp.normal = -cp.normal;
      cp.separation = static_cast<float>(pt.getDistance());
      touch.points.push_back(cp);
    }
    if (!touch.points.empty()) now.emplace(PairTracker::KeyOf(*a, *b), std::move(touch));
  }

  // Delivered after the loop, as receivers may destroy colliders and with them the manifolds being
  // read.
  pairs.UpdateContacts(now);
}

// ---- queries ----

float PhysicsWorldImpl::ClipToWorld(Vector3 origin, float distance, float margin) const {
  // With no colliders there is nothing to reach, so the distance shrinks to 0.
  if (colliders.empty()) return 0;
  btVector3 lo, hi;
  broadphase.getBroadphaseAabb(lo, hi);
  Vector3 a = FromBt(lo), b = FromBt(hi);
  // The farthest corner bounds every hit; infinite rays end there.
  Vector3 far(std::max(std::fabs(origin.x - a.x), std::fabs(origin.x - b.x)),
              std::max(std::fabs(origin.y - a.y), std::fabs(origin.y - b.y)),
              std::max(std::fabs(origin.z - a.z), std::fabs(origin.z - b.z)));
  // Makes an infinite distance finite, so that an end point can be computed. From the centre of
  // bounds reaching 10 each way the corner is 17.32 away, so with margin 0 infinity becomes 18.32,
  // while a distance of 5 stays 5.
  return std::min(distance, far.magnitude() + margin + 1.0f);
}

bool PhysicsWorldImpl::Ray(Vector3 from, Vector3 to, const ColliderFilter& f, Hit& hit) {
  // Segments shorter than 1e-10 have no usable direction. On this and every other miss `hit` is
  // left as it was.
  if ((to - from).sqrMagnitude() < 1e-20f) return false;
  RayCallback cb(f, from, to);
  // Goes straight to the broadphase, so the exact test is RayShape's and not Bullet's own ray
  // test.
  broadphase.rayTest(ToBt(from), ToBt(to), cb);
  if (!cb.best.collider) return false;
  hit = cb.best;
  hit.fraction = cb.bestDistance / cb.length;
  hit.point = from + cb.dir * cb.bestDistance;
  return true;
}

bool PhysicsWorldImpl::Sweep(const btConvexShape& shape, Vector3 from, Vector3 to, const ColliderFilter& f,
                             std::span<const btCollisionObject* const> skip, bool rejectReceding, Hit& hit) {
  Vector3 dir = (to - from).normalized();
  // Equal end points give no direction to sweep along and count as a miss.
  if (dir == Vector3::zero()) return false;
  SweepCallback cb(f, skip, dir, rejectReceding);
  // Both ends have the identity rotation, so the shape slides without turning.
  btTransform a(btQuaternion::getIdentity(), ToBt(from));
  btTransform b(btQuaternion::getIdentity(), ToBt(to));
  world.convexSweepTest(&shape, a, b, cb, 0);
  if (!cb.best.collider) return false;
  hit = cb.best;
  return true;
}

std::vector<Collider*> PhysicsWorldImpl::Overlap(btCollisionObject& probe, const ColliderFilter& f) {
  OverlapCallback cb(f, probe);
  world.contactTest(&probe, cb);
  auto& out = cb.found;
  // Sorting gives creation order and also brings repeats together, which std::unique needs in
  // order to drop them.
  std::sort(out.begin(), out.end(), [](const Collider* x, const Collider* y) { return x->id() < y->id(); });
  out.erase(std::unique(out.begin(), out.end()), out.end());
  // `out` refers to a member of the callback, so without the move the vector would be copied.
  return std::move(out);
}

// Adds up one push per object: walls to the left and behind, each 0.1 deep, give a diagonal push.
// Opposite walls can cancel to zero, so the return value, not the length of `push`, tells whether
// there is an overlap.
bool PhysicsWorldImpl::Penetration(Collider& c, const ColliderFilter& f, Vector3& push) {
  btCollisionObject* object = c.physicsState().object.get();
  if (!object) return false;
  PenetrationCallback cb(f, *object);
  world.contactTest(object, cb);
  push = Vector3::zero();
  for (auto& [obj, v] : cb.deepest) push += v;
  return !cb.deepest.empty();
}

}  // namespace engine
