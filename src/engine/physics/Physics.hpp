#pragma once
// The physics queries and settings of the current App's active scene, and the layer constants.
// Every call here forwards to that scene's PhysicsWorld (tests may call the world directly).
//
// Layer masks have bit n set for layer n. Layer 2 (kIgnoreRaycastLayer) is left out of the default
// mask. Rays, sphere casts and overlaps meet trigger colliders (hit boxes and volumes are usually
// triggers); line casts are line-of-sight tests and pass through triggers.
#include <cstdint>
#include <vector>

#include "engine/Math.hpp"
#include "engine/physics/RaycastHit.hpp"

namespace engine {

class Collider;
class PhysicsWorld;

using LayerMask = uint32_t;

enum class QueryTriggerInteraction { Collide, Ignore };

class Physics {
 public:
  static constexpr int kLayerCount = 32;
  static constexpr int kIgnoreRaycastLayer = 2;
  static constexpr LayerMask kAllLayers = 0xFFFFFFFFu;
  static constexpr LayerMask kDefaultRaycastLayers = ~(1u << kIgnoreRaycastLayer);
  static constexpr LayerMask LayerBit(int layer) { return layer >= 0 && layer < 32 ? 1u << layer : 0u; }

  // The world of the current App's active scene.
  static PhysicsWorld& World();

  // Closest hit along a ray of `maxDistance` (infinite: to the edge of the world). `direction` need
  // not be unit length. A collider that contains the origin is not hit.
  static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance = Mathf::Infinity,
                      LayerMask layerMask = kDefaultRaycastLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::Collide);
  static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance = Mathf::Infinity,
                      LayerMask layerMask = kDefaultRaycastLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::Collide);
  // Is anything between `start` and `end`? Closest hit from `start`.
  static bool Linecast(Vector3 start, Vector3 end, LayerMask layerMask = kDefaultRaycastLayers,
                       QueryTriggerInteraction triggers = QueryTriggerInteraction::Ignore);
  static bool Linecast(Vector3 start, Vector3 end, RaycastHit& hit, LayerMask layerMask = kDefaultRaycastLayers,
                       QueryTriggerInteraction triggers = QueryTriggerInteraction::Ignore);
  // A sphere of `radius` swept from `origin` along `direction`; colliders the sphere already
  // overlaps at the origin are not hit. `hit.distance` is how far the centre travelled.
  static bool SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit,
                         float maxDistance = Mathf::Infinity, LayerMask layerMask = kDefaultRaycastLayers,
                         QueryTriggerInteraction triggers = QueryTriggerInteraction::Collide);
  // Every collider whose shape touches the sphere, in creation order.
  static std::vector<Collider*> OverlapSphere(Vector3 position, float radius, LayerMask layerMask = kAllLayers,
                                              QueryTriggerInteraction triggers = QueryTriggerInteraction::Collide);

  // Bodies and character controllers of these two layers pass through each other and raise no
  // trigger or collision events (queries are not affected).
  static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
  static bool GetIgnoreLayerCollision(int layer1, int layer2);

  static Vector3 gravity();
  static void SetGravity(Vector3 g);
  // Moves every collider to its transform now (queries and the fixed step do this themselves).
  static void SyncTransforms();
};

}  // namespace engine
