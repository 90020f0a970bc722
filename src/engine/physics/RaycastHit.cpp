/*
 * Reaches the object, transform and body behind a hit through its collider, and gives null for
 * each when nothing was hit.
 */
#include "engine/physics/RaycastHit.hpp"

#include "engine/GameObject.hpp"
#include "engine/physics/Collider.hpp"

namespace engine {

GameObject* RaycastHit::gameObject() const { return collider ? &collider->gameObject() : nullptr; }
Transform* RaycastHit::transform() const { return collider ? &collider->transform() : nullptr; }
Rigidbody* RaycastHit::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }

}  // namespace engine
