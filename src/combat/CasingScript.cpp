/*
 * Throws a spent shell out with a random push and spin through its rigid body, plays a random
 * clink on contact and removes it after despawnTime.
 */
#include "combat/CasingScript.hpp"

#include "engine/App.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/physics/Rigidbody.hpp"

void CasingScript::Awake() {
  engine::Random& random = app().random;
  if (auto* body = GetComponent<engine::Rigidbody>()) {
    // Each axis draws its own spin from the same range.
    const float x = random.Range(minimumRotation, maximumRotation);
    const float y = random.Range(minimumRotation, maximumRotation);
    body->AddRelativeTorque({x, y, random.Range(minimumRotation, maximumRotation) * app().time.deltaTime});
    // The shotgun's shell also gets a push of -80 to -40 along its own z axis; other shells get
    // none there.
    const float z = SawnOffShotgunCasing ? static_cast<float>(random.Range(-80, -40)) : 0.0f;
    body->AddRelativeForce({random.Range(minimumXForce, maximumXForce), random.Range(minimumYForce, maximumYForce), z});
  }
  engine::Destroy(&gameObject(), despawnTime);
}

void CasingScript::OnCollisionEnter(const engine::Collision& /*collision*/) {
  if (!audioSource || casingSounds.empty()) return;
  // Relies on the integer Range leaving out its upper bound.
  audioSource->clip = casingSounds[static_cast<size_t>(app().random.Range(0, static_cast<int>(casingSounds.size())))];
  audioSource->Play();
}
