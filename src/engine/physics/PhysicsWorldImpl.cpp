#include "engine/physics/PhysicsWorldImpl.hpp"

#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

#include <algorithm>
#include <cmath>

#include "engine/App.hpp"
#include "engine/physics/Collision.hpp"

namespace engine {

namespace {

// Two surfaces meet with the average of their friction and bounciness (the defaults of the
// engine's materials); Bullet would multiply them, so a bouncy body would not bounce off a floor.
btScalar AverageFriction(const btCollisionObject* a, const btCollisionObject* b) {
  return (a->getFriction() + b->getFriction()) * btScalar(0.5);
}
btScalar AverageRestitution(const btCollisionObject* a, const btCollisionObject* b) {
  return (a->getRestitution() + b->getRestitution()) * btScalar(0.5);
}

// Collision filter groups: statics never pair with statics, kinematic objects (character
// controllers, kinematic bodies) not with statics or each other; triggers never pair at all, their
// overlaps are found by contact tests of the movers.
void GroupOf(const Collider& c, bool dynamic, bool kinematic, int& group, int& mask) {
  using P = btBroadphaseProxy;
  if (c.isTrigger()) {
    group = P::SensorTrigger;
    mask = 0;
  } else if (dynamic) {
    group = P::DefaultFilter;
    mask = P::AllFilter;
  } else if (kinematic) {
    group = P::KinematicFilter;
    mask = P::AllFilter ^ (P::StaticFilter | P::KinematicFilter);
  } else {
    group = P::StaticFilter;
    mask = P::AllFilter ^ P::StaticFilter;
  }
}

Rigidbody* LiveRigidbodyFor(Collider& c) {
  if (dynamic_cast<CharacterController*>(&c)) return nullptr;
  for (Rigidbody* r : c.gameObject().GetComponents<Rigidbody>())
    if (r->isActiveAndEnabled() && (!r->collider() || r->collider() == &c)) return r;
  return nullptr;
}

template <class F>
void ForLiveComponents(GameObject& o, F&& f) {
  std::vector<Ref<Component>> list;
  list.reserve(o.componentCount());
  for (size_t i = 0; i < o.componentCount(); ++i) list.emplace_back(&o.GetComponentAt(i));
  for (auto& r : list)
    if (Component* c = r.get(); c && c->isActiveAndEnabled()) f(*c);
}

enum class Phase { Enter, Stay, Exit };

void DeliverTrigger(Phase phase, Collider& a, Collider& b) {
  auto send = [phase](Collider& self, Collider& other) {
    if (self.destroyed() || other.destroyed()) return;
    ForLiveComponents(self.gameObject(), [&](Component& c) {
      if (other.destroyed()) return;
      if (phase == Phase::Enter)
        c.OnTriggerEnter(other);
      else if (phase == Phase::Stay)
        c.OnTriggerStay(other);
      else
        c.OnTriggerExit(other);
    });
  };
  send(a, b);
  send(b, a);
}

Collision CollisionFor(Collider& self, Collider& other, const std::vector<ContactPoint>& contacts, bool flip) {
  Collision col;
  col.collider = &other;
  col.rigidbody = other.attachedRigidbody();
  col.gameObject = &other.gameObject();
  col.transform = &other.transform();
  col.relativeVelocity = PhysicsWorldImpl::VelocityOf(self) - PhysicsWorldImpl::VelocityOf(other);
  col.contacts = contacts;
  for (auto& p : col.contacts) {
    if (flip) p.normal = -p.normal;
    p.thisCollider = &self;
    p.otherCollider = &other;
  }
  return col;
}

void DeliverCollision(Phase phase, Collider& a, Collider& b, const std::vector<ContactPoint>& contacts) {
  auto send = [phase, &contacts](Collider& self, Collider& other, bool flip) {
    if (self.destroyed() || other.destroyed()) return;
    Collision col = CollisionFor(self, other, contacts, flip);
    ForLiveComponents(self.gameObject(), [&](Component& c) {
      if (other.destroyed()) return;
      if (phase == Phase::Exit)
        c.OnCollisionExit(col);
      else
        c.OnCollisionEnter(col);
    });
  };
  send(a, b, false);
  send(b, a, true);
}

// Exact ray against one of our primitives, in the collider's frame. A ray that starts inside the
// shape does not meet it (the second ray of a penetrating shot starts inside the wall it passed).
// `t` is the distance along the unit direction `d`.
bool RayShape(const Collider& c, const btTransform& frame, Vector3 origin, Vector3 d, float& t, Vector3& normal) {
  Vector3 o = FromBt(frame.invXform(ToBt(origin)));
  Vector3 v = FromBt(frame.getBasis().transpose() * ToBt(d));
  Collider::ShapeSpec s = c.Spec();
  Vector3 n;
  auto sphere = [](Vector3 o, Vector3 v, Vector3 centre, float r, float& t) {
    Vector3 m = o - centre;
    float b = Vector3::Dot(m, v), cc = m.sqrMagnitude() - r * r;
    if (cc <= 0 || b > 0) return false;  // inside, or pointing away
    float disc = b * b - cc;
    if (disc < 0) return false;
    t = -b - std::sqrt(disc);
    return true;
  };
  switch (s.kind) {
    case Collider::Kind::Box: {
      float tmin = -Mathf::Infinity, tmax = Mathf::Infinity;
      int axis = -1;
      for (int i = 0; i < 3; ++i) {
        float h = s.halfExtents[i];
        if (std::fabs(v[i]) < 1e-12f) {
          if (o[i] < -h || o[i] > h) return false;
          continue;
        }
        float t1 = (-h - o[i]) / v[i], t2 = (h - o[i]) / v[i];
        if (t1 > t2) std::swap(t1, t2);
        if (t1 > tmin) {
          tmin = t1;
          axis = i;
        }
        tmax = std::min(tmax, t2);
        if (tmin > tmax) return false;
      }
      if (axis < 0 || tmin < 0) return false;  // inside, or behind
      t = tmin;
      n[axis] = v[axis] > 0 ? -1.0f : 1.0f;
      break;
    }
    case Collider::Kind::Sphere:
      if (!sphere(o, v, Vector3::zero(), s.radius, t)) return false;
      n = (o + v * t) / s.radius;
      break;
    case Collider::Kind::Capsule: {
      const int a = s.axis;
      const float r = s.radius, half = std::max(0.0f, s.height * 0.5f - r);
      Vector3 axisPoint;
      axisPoint[a] = Mathf::Clamp(o[a], -half, half);
      if ((o - axisPoint).sqrMagnitude() <= r * r) return false;  // starts inside
      bool found = false;
      float best = Mathf::Infinity;
      // The side: the ray against the infinite cylinder, kept where it lies between the caps.
      Vector3 o2 = o, v2 = v;
      o2[a] = 0;
      v2[a] = 0;
      float qa = v2.sqrMagnitude(), qb = Vector3::Dot(o2, v2), qc = o2.sqrMagnitude() - r * r;
      if (qa > 1e-12f && qc > 0) {
        float disc = qb * qb - qa * qc;
        if (disc >= 0) {
          float tc = (-qb - std::sqrt(disc)) / qa;
          float along = o[a] + v[a] * tc;
          if (tc >= 0 && along >= -half && along <= half) {
            best = tc;
            found = true;
            n = (o2 + v2 * tc) / r;
          }
        }
      }
      for (float end : {-half, half}) {
        Vector3 centre;
        centre[a] = end;
        float ts;
        if (sphere(o, v, centre, r, ts) && ts < best) {
          best = ts;
          found = true;
          n = (o + v * ts - centre) / r;
        }
      }
      if (!found) return false;
      t = best;
      break;
    }
  }
  normal = FromBt(frame.getBasis() * ToBt(n)).normalized();
  return true;
}

// The broadphase hands over every collider whose bounds the ray crosses; the exact test decides.
struct RayCallback : btBroadphaseRayCallback {
  RayCallback(const ColliderFilter& f, Vector3 from, Vector3 to) : filter(f), origin(from) {
    Vector3 delta = to - from;
    length = delta.magnitude();
    dir = delta / length;
    for (int i = 0; i < 3; ++i) {
      m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
      m_signs[i] = m_rayDirectionInverse[i] < 0;
    }
    m_lambda_max = length;
  }
  bool process(const btBroadphaseProxy* proxy) override {
    Collider* c = PhysicsWorldImpl::ColliderOf(proxy);
    const btCollisionObject* object = c ? PhysicsWorldImpl::ObjectOf(*c) : nullptr;
    if (!object || !filter.Accepts(*c)) return true;
    float t;
    Vector3 n;
    if (!RayShape(*c, object->getWorldTransform(), origin, dir, t, n) || t > length) return true;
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

struct SweepCallback : btCollisionWorld::ConvexResultCallback {
  SweepCallback(const ColliderFilter& f, const std::vector<const btCollisionObject*>& skip, Vector3 dir, bool reject)
      : filter(f), skip(skip), dir(dir), rejectReceding(reject) {}
  bool needsCollision(btBroadphaseProxy* p) const override {
    const Collider* c = PhysicsWorldImpl::ColliderOf(p);
    if (!c || !filter.Accepts(*c)) return false;
    return std::find(skip.begin(), skip.end(), p->m_clientObject) == skip.end();
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    Collider* c = PhysicsWorldImpl::ColliderOf(r.m_hitCollisionObject);
    if (!c) return m_closestHitFraction;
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
    m_closestHitFraction = std::min<btScalar>(1, r.m_hitFraction + btScalar(1e-6));
    return m_closestHitFraction;
  }
  const ColliderFilter& filter;
  const std::vector<const btCollisionObject*>& skip;
  Vector3 dir;
  bool rejectReceding;
  PhysicsWorldImpl::Hit best;
};

struct OverlapCallback : btCollisionWorld::ContactResultCallback {
  OverlapCallback(const ColliderFilter& f, const btCollisionObject& probe) : filter(f), probe(probe) {}
  bool needsCollision(btBroadphaseProxy* p) const override {
    const Collider* c = PhysicsWorldImpl::ColliderOf(p);
    return c && filter.Accepts(*c);
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                           const btCollisionObjectWrapper* w1, int, int) override {
    if (cp.getDistance() > btScalar(1e-4)) return 0;
    const btCollisionObject* other =
        w0->getCollisionObject() == &probe ? w1->getCollisionObject() : w0->getCollisionObject();
    if (Collider* c = PhysicsWorldImpl::ColliderOf(other)) found.push_back(c);
    return 0;
  }
  const ColliderFilter& filter;
  const btCollisionObject& probe;
  std::vector<Collider*> found;
};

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
    if (!selfIsA) n = -n;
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
  gCalculateCombinedFrictionCallback = &AverageFriction;
  gCalculateCombinedRestitutionCallback = &AverageRestitution;
  layerCollides.fill(0xFFFFFFFFu);
  filter.impl = this;
  world.getPairCache()->setOverlapFilterCallback(&filter);
  world.setGravity(ToBt(gravity));
  // Static geometry is moved only by Place, which refreshes its bounds itself.
  world.setForceUpdateAllAabbs(false);
}

PhysicsWorldImpl::~PhysicsWorldImpl() {
  auto list = colliders;
  for (Collider* c : list) {
    bool moved = &c->gameObject().scene() != &scene && !c->destroyed() && c->isActiveAndEnabled();
    Remove(*c, false);
    // An object that moved to another scene (kept across loads) takes its collider along.
    if (moved) {
      c->world_ = &c->gameObject().scene().Extension<PhysicsWorld>();
      c->world_->impl().Add(*c);
    }
  }
}

// ---- helpers ----

bool PhysicsWorldImpl::Related(const Collider& a, const Collider& b) {
  const Transform& ta = a.transform();
  const Transform& tb = b.transform();
  return ta.IsChildOf(tb) || tb.IsChildOf(ta);
}

bool PhysicsWorldImpl::IsDynamic(const Collider& c) { return c.body_ && !c.body_->isKinematic(); }

bool PhysicsWorldImpl::IsMover(const Collider& c) {
  return c.body_ != nullptr || dynamic_cast<const CharacterController*>(&c) != nullptr;
}

Vector3 PhysicsWorldImpl::VelocityOf(const Collider& c) {
  if (auto* cc = dynamic_cast<const CharacterController*>(&c)) return cc->velocity();
  if (c.body_) return c.body_->velocity();
  return {};
}

bool PhysicsWorldImpl::LayersCollide(int a, int b) const {
  if (a < 0 || a >= Physics::kLayerCount || b < 0 || b >= Physics::kLayerCount) return true;
  return (layerCollides[static_cast<size_t>(a)] >> b) & 1u;
}

btTransform PhysicsWorldImpl::FrameOf(const Collider& c) const {
  return btTransform(ToBt(c.WorldRotation()), ToBt(c.WorldCenter()));
}

// ---- membership ----

void PhysicsWorldImpl::Add(Collider& c) {
  if (c.idWorld_ != &owner || c.id_ == 0) {
    c.id_ = nextId++;
    c.idWorld_ = &owner;
  }
  c.world_ = &owner;
  auto it = std::lower_bound(colliders.begin(), colliders.end(), &c,
                             [](const Collider* x, const Collider* y) { return x->id_ < y->id_; });
  colliders.insert(it, &c);
  BuildObject(c);
}

void PhysicsWorldImpl::Remove(Collider& c, bool deliverExits) {
  DestroyObject(c);
  auto it = std::find(colliders.begin(), colliders.end(), &c);
  if (it != colliders.end()) colliders.erase(it);
  c.world_ = nullptr;
  // Its overlaps end now, while the collider is still valid for the receivers.
  std::vector<Pair> triggerExits, contactExits;
  for (auto* pairs : {&triggerPairs, &contactPairs}) {
    for (auto p = pairs->begin(); p != pairs->end();) {
      if (p->first.first == c.id_ || p->first.second == c.id_) {
        if (p->second.entered) (pairs == &triggerPairs ? triggerExits : contactExits).push_back(p->second);
        p = pairs->erase(p);
      } else {
        ++p;
      }
    }
  }
  if (!deliverExits) return;
  for (auto& p : triggerExits)
    if (p.a && p.b) DeliverTrigger(Phase::Exit, *p.a, *p.b);
  for (auto& p : contactExits)
    if (p.a && p.b) DeliverCollision(Phase::Exit, *p.a, *p.b, {});
}

void PhysicsWorldImpl::Rebuild(Collider& c) {
  DestroyObject(c);
  BuildObject(c);
}

void PhysicsWorldImpl::BuildObject(Collider& c) {
  Transform& t = c.transform();
  c.syncedVersion_ = t.version();
  c.syncedScale_ = t.lossyScale();
  c.syncedLayer_ = c.gameObject().layer();

  Collider::ShapeSpec s = c.Spec();
  switch (s.kind) {
    case Collider::Kind::Box: {
      Vector3 h(std::max(s.halfExtents.x, 1e-4f), std::max(s.halfExtents.y, 1e-4f), std::max(s.halfExtents.z, 1e-4f));
      auto box = std::make_unique<btBoxShape>(ToBt(h));
      // Thin boxes keep their full size: the margin stays well inside the smallest half extent.
      box->setMargin(std::min(btScalar(0.04), btScalar(std::min({h.x, h.y, h.z}) * 0.5f)));
      c.shape_ = std::move(box);
      break;
    }
    case Collider::Kind::Sphere:
      c.shape_ = std::make_unique<btSphereShape>(std::max(s.radius, 1e-4f));
      break;
    case Collider::Kind::Capsule: {
      float r = std::max(s.radius, 1e-4f);
      float cylinder = std::max(0.0f, s.height - 2 * r);
      if (s.axis == 0)
        c.shape_ = std::make_unique<btCapsuleShapeX>(r, cylinder);
      else if (s.axis == 2)
        c.shape_ = std::make_unique<btCapsuleShapeZ>(r, cylinder);
      else
        c.shape_ = std::make_unique<btCapsuleShape>(r, cylinder);
      break;
    }
  }

  btTransform frame = FrameOf(c);
  Rigidbody* rb = LiveRigidbodyFor(c);
  bool controller = dynamic_cast<CharacterController*>(&c) != nullptr;
  int group = 0, mask = 0;
  if (rb) {
    bool kinematic = rb->isKinematic();
    btScalar mass = kinematic ? 0 : std::max(rb->mass(), 1e-4f);
    btVector3 inertia(0, 0, 0);
    if (!kinematic) c.shape_->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, c.shape_.get(), inertia);
    info.m_startWorldTransform = frame;
    info.m_friction = c.friction();
    info.m_restitution = c.bounciness();
    info.m_rollingFriction = 0.01f;
    info.m_spinningFriction = 0.01f;
    auto body = std::make_unique<btRigidBody>(info);
    body->setUserPointer(&c);
    if (c.isTrigger()) body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    if (kinematic) {
      body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
      body->setActivationState(DISABLE_DEACTIVATION);
    }
    c.body_ = rb;
    rb->collider_ = &c;
    GroupOf(c, !kinematic, kinematic, group, mask);
    btRigidBody* raw = body.get();
    c.object_ = std::move(body);
    rb->ApplySettings();
    world.addRigidBody(raw, group, mask);
    rb->ApplySettings();  // adding resets the gravity of bodies that use the world's
    if (!kinematic) {
      raw->setLinearVelocity(ToBt(rb->velocity_));
      raw->setAngularVelocity(ToBt(rb->angularVelocity_ * Mathf::Deg2Rad));
      rb->ApplyPending();
    }
  } else {
    auto obj = std::make_unique<btCollisionObject>();
    obj->setCollisionShape(c.shape_.get());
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
    }
    obj->setCollisionFlags(flags);
    GroupOf(c, false, controller, group, mask);
    btCollisionObject* raw = obj.get();
    c.object_ = std::move(obj);
    world.addCollisionObject(raw, group, mask);
  }
}

void PhysicsWorldImpl::DestroyObject(Collider& c) {
  if (!c.object_) return;
  if (btRigidBody* b = btRigidBody::upcast(c.object_.get())) {
    if (c.body_ && !c.body_->isKinematic()) {
      c.body_->velocity_ = FromBt(b->getLinearVelocity());
      c.body_->angularVelocity_ = FromBt(b->getAngularVelocity()) * Mathf::Rad2Deg;
    }
    world.removeRigidBody(b);
  } else {
    world.removeCollisionObject(c.object_.get());
  }
  c.object_.reset();
  c.shape_.reset();
  if (c.body_) {
    c.body_->collider_ = nullptr;
    c.body_ = nullptr;
  }
}

void PhysicsWorldImpl::Place(Collider& c) {
  if (!c.object_) return;
  btTransform frame = FrameOf(c);
  c.object_->setWorldTransform(frame);
  if (btRigidBody* b = btRigidBody::upcast(c.object_.get())) {
    b->setInterpolationWorldTransform(frame);
    if (!b->isStaticOrKinematicObject()) b->activate(true);
  }
  world.updateSingleAabb(c.object_.get());
}

void PhysicsWorldImpl::RebuildLayer(int layer) {
  for (Collider* c : colliders)
    if (c->gameObject().layer() == layer) Rebuild(*c);
}

// ---- the step ----

void PhysicsWorldImpl::Sync() {
  std::vector<Collider*> moved;
  for (Collider* c : colliders) {
    GameObject& o = c->gameObject();
    if (&o.scene() != &scene) {
      moved.push_back(c);
      continue;
    }
    if (o.layer() != c->syncedLayer_) {
      Rebuild(*c);  // its pairs are formed anew under the new layer
      continue;
    }
    Transform& t = o.transform();
    if (t.version() == c->syncedVersion_) continue;
    c->syncedVersion_ = t.version();
    Vector3 s = t.lossyScale();
    if (s.x != c->syncedScale_.x || s.y != c->syncedScale_.y || s.z != c->syncedScale_.z) {
      Rebuild(*c);
      continue;
    }
    Place(*c);
  }
  for (Collider* c : moved) {
    Remove(*c, true);
    if (!c->destroyed() && c->isActiveAndEnabled()) {
      c->world_ = &c->gameObject().scene().Extension<PhysicsWorld>();
      c->world_->impl().Add(*c);
    }
  }
}

void PhysicsWorldImpl::Step(float dt) {
  Sync();
  if (dt > 0) world.stepSimulation(dt, 0, dt);
  for (Collider* c : colliders) {
    if (!IsDynamic(*c)) continue;
    auto* b = btRigidBody::upcast(c->object_.get());
    if (!b || !b->isActive()) continue;
    const btTransform& tr = b->getWorldTransform();
    Quaternion r = FromBt(tr.getRotation());
    Transform& t = c->transform();
    Vector3 offset = r * Vector3::Scale(c->center(), t.lossyScale());
    t.SetPositionAndRotation(FromBt(tr.getOrigin()) - offset, r);
    c->syncedVersion_ = t.version();
  }
  UpdateTriggers();
  UpdateContacts();
}

void PhysicsWorldImpl::UpdateTriggers() {
  struct MoverFilter : ColliderFilter {
    const PhysicsWorldImpl* impl;
    const Collider* self;
    bool Accepts(const Collider& o) const override {
      return &o != self && (self->isTrigger() || o.isTrigger()) && impl->CanMeet(*self, o);
    }
  };
  std::map<Key, std::pair<Collider*, Collider*>> now;
  for (Collider* c : colliders) {
    if (!IsMover(*c) || !c->object_) continue;
    MoverFilter f;
    f.impl = this;
    f.self = c;
    OverlapCallback cb(f, *c->object_);
    world.contactTest(c->object_.get(), cb);
    for (Collider* o : cb.found) now.emplace(KeyOf(*c, *o), c->id_ < o->id_ ? std::pair{c, o} : std::pair{o, c});
  }

  struct Event {
    Phase phase;
    Key key;
    Ref<Collider> a, b;
  };
  std::vector<Event> events;
  for (auto p = triggerPairs.begin(); p != triggerPairs.end();) {
    if (!now.count(p->first)) {
      if (p->second.entered) events.push_back({Phase::Exit, p->first, p->second.a, p->second.b});
      p = triggerPairs.erase(p);
    } else {
      ++p;
    }
  }
  for (auto& [key, ab] : now) {
    auto [it, added] = triggerPairs.try_emplace(key, Pair{Ref<Collider>(ab.first), Ref<Collider>(ab.second), false});
    if (added) events.push_back({Phase::Enter, key, it->second.a, it->second.b});
  }
  for (auto& [key, pair] : triggerPairs)
    if (pair.entered) events.push_back({Phase::Stay, key, pair.a, pair.b});
  // Exits first, so that passing from one volume straight into a like one ends inside.
  std::stable_sort(events.begin(), events.end(), [](const Event& x, const Event& y) {
    auto rank = [](Phase p) { return p == Phase::Exit ? 0 : p == Phase::Enter ? 1 : 2; };
    return rank(x.phase) < rank(y.phase);
  });
  for (auto& e : events) {
    Collider* a = e.a.get();
    Collider* b = e.b.get();
    if (!a || !b) continue;
    if (e.phase != Phase::Exit) {
      auto it = triggerPairs.find(e.key);
      if (it == triggerPairs.end()) continue;  // ended while earlier events were delivered
      if (e.phase == Phase::Enter) it->second.entered = true;
    }
    DeliverTrigger(e.phase, *a, *b);
  }
}

void PhysicsWorldImpl::UpdateContacts() {
  struct Touch {
    Collider* a;
    Collider* b;
    std::vector<ContactPoint> points;  // normals from b towards a
  };
  std::map<Key, Touch> now;
  int n = dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    int k = m->getNumContacts();
    if (k == 0) continue;
    Collider* a = ColliderOf(m->getBody0());
    Collider* b = ColliderOf(m->getBody1());
    if (!a || !b || a->isTrigger() || b->isTrigger()) continue;
    if (!IsDynamic(*a) && !IsDynamic(*b)) continue;
    bool swap = a->id_ > b->id_;
    Touch touch{swap ? b : a, swap ? a : b, {}};
    for (int j = 0; j < k; ++j) {
      const btManifoldPoint& pt = m->getContactPoint(j);
      if (pt.getDistance() > kContactDistance) continue;
      ContactPoint cp;
      cp.point = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * btScalar(0.5));
      cp.normal = FromBt(pt.m_normalWorldOnB);  // from body1 towards body0
      if (swap) cp.normal = -cp.normal;
      cp.separation = static_cast<float>(pt.getDistance());
      touch.points.push_back(cp);
    }
    if (!touch.points.empty()) now.emplace(KeyOf(*a, *b), std::move(touch));
  }

  struct Event {
    Phase phase;
    Key key;
    Ref<Collider> a, b;
    std::vector<ContactPoint> points;
  };
  std::vector<Event> events;
  for (auto p = contactPairs.begin(); p != contactPairs.end();) {
    if (!now.count(p->first)) {
      if (p->second.entered) events.push_back({Phase::Exit, p->first, p->second.a, p->second.b, {}});
      p = contactPairs.erase(p);
    } else {
      ++p;
    }
  }
  for (auto& [key, touch] : now) {
    auto [it, added] = contactPairs.try_emplace(key, Pair{Ref<Collider>(touch.a), Ref<Collider>(touch.b), false});
    if (added) events.push_back({Phase::Enter, key, it->second.a, it->second.b, std::move(touch.points)});
  }
  for (auto& e : events) {
    Collider* a = e.a.get();
    Collider* b = e.b.get();
    if (!a || !b) continue;
    if (e.phase == Phase::Enter) {
      auto it = contactPairs.find(e.key);
      if (it == contactPairs.end()) continue;
      it->second.entered = true;
    }
    DeliverCollision(e.phase, *a, *b, e.points);
  }
}

// ---- queries ----

float PhysicsWorldImpl::ClipToWorld(Vector3 origin, float distance, float margin) const {
  if (colliders.empty()) return 0;
  btVector3 lo, hi;
  broadphase.getBroadphaseAabb(lo, hi);
  Vector3 a = FromBt(lo), b = FromBt(hi);
  // The farthest corner bounds every hit; infinite rays end there.
  Vector3 far(std::max(std::fabs(origin.x - a.x), std::fabs(origin.x - b.x)),
              std::max(std::fabs(origin.y - a.y), std::fabs(origin.y - b.y)),
              std::max(std::fabs(origin.z - a.z), std::fabs(origin.z - b.z)));
  return std::min(distance, far.magnitude() + margin + 1.0f);
}

bool PhysicsWorldImpl::Ray(Vector3 from, Vector3 to, const ColliderFilter& f, Hit& hit) {
  if ((to - from).sqrMagnitude() < 1e-20f) return false;
  RayCallback cb(f, from, to);
  broadphase.rayTest(ToBt(from), ToBt(to), cb);
  if (!cb.best.collider) return false;
  hit = cb.best;
  hit.fraction = cb.bestDistance / cb.length;
  hit.point = from + cb.dir * cb.bestDistance;
  return true;
}

bool PhysicsWorldImpl::Sweep(const btConvexShape& shape, Vector3 from, Vector3 to, const ColliderFilter& f,
                             const std::vector<const btCollisionObject*>& skip, bool rejectReceding, Hit& hit) {
  Vector3 dir = (to - from).normalized();
  if (dir == Vector3::zero()) return false;
  SweepCallback cb(f, skip, dir, rejectReceding);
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
  std::sort(out.begin(), out.end(), [](const Collider* x, const Collider* y) { return x->id() < y->id(); });
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return std::move(out);
}

bool PhysicsWorldImpl::Penetration(Collider& c, const ColliderFilter& f, Vector3& push) {
  if (!c.object_) return false;
  PenetrationCallback cb(f, *c.object_);
  world.contactTest(c.object_.get(), cb);
  push = Vector3::zero();
  for (auto& [obj, v] : cb.deepest) push += v;
  return !cb.deepest.empty();
}

}  // namespace engine
