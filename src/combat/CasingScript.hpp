#pragma once
// An ejected shell: thrown out with a random force and spin when it is made, clinks on every
// contact, and goes after its despawn time.
#include <memory>
#include <vector>

#include "engine/Component.hpp"

namespace engine {
class AudioSource;
struct AudioClip;
}  // namespace engine

class CasingScript : public engine::Component {
 public:
  bool SawnOffShotgunCasing = false;
  float minimumXForce = 0, maximumXForce = 0, minimumYForce = 0, maximumYForce = 0;
  float minimumRotation = 0, maximumRotation = 0;
  float despawnTime = 1;
  std::vector<std::shared_ptr<const engine::AudioClip>> casingSounds;
  engine::AudioSource* audioSource = nullptr;

  void Awake() override;
  void OnCollisionEnter(const engine::Collision& collision) override;
  Component* CopyTo(engine::GameObject& target) const override { return CopyAs(*this, target); }
};
