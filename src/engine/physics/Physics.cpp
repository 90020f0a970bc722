/*
 * Static front to the physics of the active scene. Each call looks the world up anew and forwards
 * its arguments, keeping nothing here, so a change of active scene takes effect with the next
 * call. Gravity and layer rules therefore belong to the scene that was active when they were set.
 */
#include "engine/physics/Physics.hpp"

#include "engine/App.hpp"
#include "engine/physics/PhysicsWorld.hpp"

namespace engine {

// Needs a current App with an active scene; the reference should not be kept across a scene
// change, as the world belongs to its scene.
PhysicsWorld& Physics::World() { return App::Current().scenes.activeScene().Extension<PhysicsWorld>(); }

bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, LayerMask layerMask,
                      QueryTriggerInteraction triggers) {
  return World().Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, LayerMask layerMask,
                      QueryTriggerInteraction triggers) {
  // The hit is thrown away, but the search is the same closest-hit search, so this form is no
  // cheaper than the one that returns it.
  RaycastHit hit;
  return World().Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}

bool Physics::Linecast(Vector3 start, Vector3 end, LayerMask layerMask, QueryTriggerInteraction triggers) {
  RaycastHit hit;
  return World().Linecast(start, end, hit, layerMask, triggers);
}

bool Physics::Linecast(Vector3 start, Vector3 end, RaycastHit& hit, LayerMask layerMask,
                       QueryTriggerInteraction triggers) {
  return World().Linecast(start, end, hit, layerMask, triggers);
}

bool Physics::SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit, float maxDistance,
                         LayerMask layerMask, QueryTriggerInteraction triggers) {
  return World().SphereCast(origin, radius, direction, hit, maxDistance, layerMask, triggers);
}

std::vector<Collider*> Physics::OverlapSphere(Vector3 position, float radius, LayerMask layerMask,
                                              QueryTriggerInteraction triggers) {
  return World().OverlapSphere(position, radius, layerMask, triggers);
}

// A world starts with all layer pairs colliding, so a newly loaded scene needs its ignored pairs
// set again.
void Physics::IgnoreLayerCollision(int a, int b, bool ignore) { World().IgnoreLayerCollision(a, b, ignore); }
bool Physics::GetIgnoreLayerCollision(int a, int b) { return World().GetIgnoreLayerCollision(a, b); }
Vector3 Physics::gravity() { return World().gravity(); }
void Physics::SetGravity(Vector3 g) { World().SetGravity(g); }
void Physics::SyncTransforms() { World().SyncTransforms(); }

}  // namespace engine
