#pragma once
// The cosmetic explosion object: a short light flash, one of its sounds, and gone after a while.
#include <memory>
#include <vector>

#include "engine/Component.hpp"

namespace engine {
class AudioSource;
class Light;
struct AudioClip;
}  // namespace engine

class ExplosionScript : public engine::Component {
 public:
  float despawnTime = 10;
  float lightDuration = 0.02f;
  engine::Light* lightFlash = nullptr;
  std::vector<std::shared_ptr<const engine::AudioClip>> explosionSounds;
  engine::AudioSource* audioSource = nullptr;

  void Start() override;
};
