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
  AudioMixer(int frequency, int channels) : frequency_(frequency), channels_(channels) {}

  void Play(const AudioVoice& voice);
  void Stop(uint64_t voiceId);
  void SetVolume(uint64_t voiceId, float volume);
  // Fills `frames` frames of `out` (frames x channels floats), clamped to -1 ... 1.
  void Mix(float* out, int frames);
  size_t voiceCount() const { return voices_.size(); }

 private:
  struct Voice {
    uint64_t id;
    std::shared_ptr<const AudioClip> clip;
    float volume;
    double step;      // clip frames per output frame
    double position;  // in clip frames
    bool loop;
  };
  int frequency_;
  int channels_;
  std::vector<Voice> voices_;
};

}  // namespace engine::frontend
