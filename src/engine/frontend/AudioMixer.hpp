#pragma once
// Mixes the voices the engine plays into interleaved float frames: each voice steps through its
// clip at (clip rate / output rate x pitch), with linear interpolation, mono clips on every output
// channel, looping voices wrapping, finished voices dropped. Not thread-safe: the SDL device locks.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/AudioDevice.hpp"

namespace engine::frontend {

class AudioMixer {
 public:
  static constexpr float kLimitThreshold = 0.891f;  // -1 dBFS
  static constexpr float kLimitReleaseSeconds = 0.25f;

  AudioMixer(int frequency, int channels);

  void Play(const AudioVoice& voice);
  void Stop(uint64_t voiceId);
  void SetVolume(uint64_t voiceId, float volume);
  // Fills `frames` frames of `out` (frames x channels floats), limited to the threshold.
  void Mix(float* out, int frames);
  size_t voiceCount() const { return voices_.size(); }
  // The limiter's gain now (1: not limiting).
  float limiterGain() const { return gain_; }

 private:
  struct Voice {
    uint64_t id;
    std::shared_ptr<const AudioClip> clip;
    float volume;
    double step;      // clip frames per output frame
    double position;  // in clip frames
    bool loop;
  };
  void Limit(float* out, int frames);

  int frequency_;
  int channels_;
  std::vector<Voice> voices_;
  float gain_ = 1;
  float release_;  // share of the way back to 1 the gain goes each frame
};

}  // namespace engine::frontend
