#pragma once
// The physics of one scene (a scene extension: `scene.Extension<PhysicsWorld>()`), Bullet below.
// The frame loop calls FixedStep after each FixedUpdate pass: colliders follow their transforms,
// the simulation advances one step, bodies write their placement back, then trigger events (exits,
// enters, stays) and collision events (exits, enters) are delivered, each group in creation order
// of the pair.
//
// Events go to every live component of both objects. A collider that leaves the world (disabled,
// destroyed, its object deactivated) gives its exits at once, while it is still valid.
// Colliders related as ancestor and descendant (a character and the hit boxes below it) never meet.
#include <memory>
#include <vector>

#include "engine/Math.hpp"
#include "engine/Scene.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/physics/RaycastHit.hpp"

namespace engine {

class Collider;
struct PhysicsWorldImpl;

class PhysicsWorld final : public SceneExtension {
 public:
  explicit PhysicsWorld(Scene& scene);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  Scene& scene() const;
  void FixedStep(float dt) override;

  Vector3 gravity() const;
  void SetGravity(Vector3 g);
  void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
  bool GetIgnoreLayerCollision(int layer1, int layer2) const;

  // The queries of Physics, on this world.
  bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance = Mathf::Infinity,
               LayerMask layerMask = Physics::kDefaultRaycastLayers,
               QueryTriggerInteraction triggers = QueryTriggerInteraction::Collide);
  bool Linecast(Vector3 start, Vector3 end, RaycastHit& hit, LayerMask layerMask = Physics::kDefaultRaycastLayers,
                QueryTriggerInteraction triggers = QueryTriggerInteraction::Ignore);
  bool SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit, float maxDistance = Mathf::Infinity,
                  LayerMask layerMask = Physics::kDefaultRaycastLayers,
                  QueryTriggerInteraction triggers = QueryTriggerInteraction::Collide);
  std::vector<Collider*> OverlapSphere(Vector3 position, float radius, LayerMask layerMask = Physics::kAllLayers,
                                       QueryTriggerInteraction triggers = QueryTriggerInteraction::Collide);

  void SyncTransforms();
  // Colliders in the world, in creation order.
  const std::vector<Collider*>& colliders() const;

  PhysicsWorldImpl& impl() const { return *impl_; }

 private:
  std::unique_ptr<PhysicsWorldImpl> impl_;
};

}  // namespace engine
