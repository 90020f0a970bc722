#pragma once
// Internal to the physics library: the Bullet side of a PhysicsWorld. Game code never includes it.
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/physics/BulletMath.hpp"
#include "engine/physics/CharacterController.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/PairTracker.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/physics/Rigidbody.hpp"

namespace engine {

// Which colliders a query or a sweep may meet.
struct ColliderFilter {
  virtual ~ColliderFilter() = default;
  virtual bool Accepts(const Collider& c) const = 0;
};

struct PhysicsWorldImpl {
  // Contact points farther apart than this do not count as touching.
  static constexpr float kContactDistance = 0.01f;

  struct Hit {
    Collider* collider = nullptr;
    float fraction = 1;
    Vector3 point;
    Vector3 normal;
  };

  struct LayerPairFilter : btOverlapFilterCallback {
    PhysicsWorldImpl* impl = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
  };

  PhysicsWorldImpl(PhysicsWorld& owner, Scene& scene);
  ~PhysicsWorldImpl();

  PhysicsWorld& owner;
  Scene& scene;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  LayerPairFilter filter;
  Vector3 gravity{0, -9.81f, 0};
  std::array<uint32_t, Physics::kLayerCount> layerCollides{};
  std::vector<Collider*> colliders;  // ascending id
  uint64_t nextId = 1;
  PairTracker pairs;  // trigger overlaps and body contacts of the last step

  static Collider* ColliderOf(const btCollisionObject* o) {
    return o ? static_cast<Collider*>(o->getUserPointer()) : nullptr;
  }
  static Collider* ColliderOf(const btBroadphaseProxy* p) {
    return p ? ColliderOf(static_cast<const btCollisionObject*>(p->m_clientObject)) : nullptr;
  }
  static bool Related(const Collider& a, const Collider& b);
  static bool IsDynamic(const Collider& c);
  static bool IsMover(const Collider& c);

  bool LayersCollide(int a, int b) const;
  // Two colliders may block each other or raise events (both must be in this world).
  bool CanMeet(const Collider& a, const Collider& b) const {
    return LayersCollide(a.gameObject().layer(), b.gameObject().layer()) && !Related(a, b);
  }

  // ---- membership ----
  void Add(Collider& c);
  void Remove(Collider& c, bool deliverExits);
  void Rebuild(Collider& c);
  void BuildObject(Collider& c);
  void DestroyObject(Collider& c);
  void Place(Collider& c);
  btTransform FrameOf(const Collider& c) const;
  void RebuildLayer(int layer);

  // ---- the step ----
  void Sync();
  void Step(float dt);
  void UpdateTriggers();
  void UpdateContacts();

  // ---- queries ----
  float ClipToWorld(Vector3 origin, float distance, float margin) const;
  bool Ray(Vector3 from, Vector3 to, const ColliderFilter& f, Hit& hit);
  bool Sweep(const btConvexShape& shape, Vector3 from, Vector3 to, const ColliderFilter& f,
             std::span<const btCollisionObject* const> skip, bool rejectReceding, Hit& hit);
  std::vector<Collider*> Overlap(btCollisionObject& probe, const ColliderFilter& f);
  // Penetrations of `c` at its object's current placement: the push that clears them.
  bool Penetration(Collider& c, const ColliderFilter& f, Vector3& push);
};

}  // namespace engine
