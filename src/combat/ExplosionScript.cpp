/*
 * Runs an explosion's show from Start: removal is booked first, then come a brief light and one
 * random sound, if there are any.
 */
#include "combat/ExplosionScript.hpp"

#include "engine/App.hpp"
#include "engine/Light.hpp"
#include "engine/audio/AudioSource.hpp"

void ExplosionScript::Start() {
  engine::Destroy(&gameObject(), despawnTime);
  if (lightFlash) {
    lightFlash->SetEnabled(true);
    engine::Light* light = lightFlash;
    // The light is captured by pointer, so it must outlive lightDuration.
    Invoke("LightOff", lightDuration, [light] { light->SetEnabled(false); });
  }
  if (!audioSource) audioSource = GetComponent<engine::AudioSource>();
  if (audioSource && !explosionSounds.empty()) {
    const int i = app().random.Range(0, static_cast<int>(explosionSounds.size()));
    audioSource->PlayOneShot(explosionSounds[static_cast<size_t>(i)]);
  }
}
