#pragma once
// A sound source on an object: one clip it plays (and stops), plus one-shots on top. Whether it
// is playing follows the clip's length at its pitch in unscaled time, as a sound card plays it.
#include <memory>

#include "engine/Component.hpp"

namespace engine {

struct AudioClip;
class AudioDevice;

// The listener's master volume and pause, per App.
struct AudioListener {
  float volume = 1.0f;
  bool pause = false;
  static AudioListener& Get();
};

class AudioSource : public Component {
 public:
  std::shared_ptr<const AudioClip> clip;
  float volume = 1.0f;
  float pitch = 1.0f;
  bool loop = false;
  bool mute = false;
  bool playOnAwake = false;
  float spatialBlend = 0.0f;

  void Play();
  void PlayOneShot(std::shared_ptr<const AudioClip> oneShot, float volumeScale = 1.0f);
  void Stop();
  bool isPlaying() const;
  // Seconds into the clip of the playing voice.
  float time() const;

  void Awake() override;
  void OnDisable() override;
  void OnDestroy() override;
  Component* CopyTo(GameObject& target) const override;

 private:
  AudioDevice* Device() const;
  uint64_t voice_ = 0;
  bool playing_ = false;
  double startedAt_ = 0;
};

}  // namespace engine
