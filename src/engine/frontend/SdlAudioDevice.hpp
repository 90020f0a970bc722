#pragma once
// The desktop's audio device: an SDL audio stream (44.1 kHz, stereo, float) whose callback mixes
// the voices the engine plays. When SDL has no audio device it logs once and stays silent, so a
// machine without a sound card still runs (tests use SDL's "dummy" driver).
#include <memory>
#include <mutex>

#include "engine/audio/AudioDevice.hpp"
#include "engine/frontend/AudioMixer.hpp"

namespace engine {
class App;
}

namespace engine::frontend {

class SdlAudioDevice : public AudioDevice {
 public:
  static constexpr int kFrequency = 44100;
  static constexpr int kChannels = 2;

  explicit SdlAudioDevice(App& app);
  ~SdlAudioDevice() override;

  void Play(const AudioVoice& voice) override;
  void Stop(uint64_t voiceId) override;
  void SetVolume(uint64_t voiceId, float volume) override;

  bool open() const { return device_ != 0; }
  size_t voiceCount();

 private:
  static void Callback(void* self, unsigned char* stream, int bytes);

  std::mutex mutex_;
  AudioMixer mixer_{kFrequency, kChannels};
  unsigned device_ = 0;
};

}  // namespace engine::frontend
