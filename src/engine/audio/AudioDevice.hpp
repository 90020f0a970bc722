#pragma once
// Where played sounds go: an App service that the audio sources talk to. The recording device
// keeps every event for tests; the silent one drops them; the window frontend's SDL device mixes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/AppService.hpp"
#include "engine/Math.hpp"

namespace engine {

struct AudioClip;

struct AudioVoice {
  uint64_t id = 0;  // unique per device
  std::shared_ptr<const AudioClip> clip;
  std::string sourceName;  // the playing object's name
  float volume = 1.0f;     // source volume x one-shot scale x listener volume
  float pitch = 1.0f;
  bool loop = false;
  bool oneShot = false;
  Vector3 position;
};

class AudioDevice : public AppService {
 public:
  virtual void Play(const AudioVoice& voice) = 0;
  virtual void Stop(uint64_t voiceId) = 0;
  virtual void SetVolume(uint64_t /*voiceId*/, float /*volume*/) {}
  uint64_t NextVoiceId() { return ++lastVoice_; }

 private:
  uint64_t lastVoice_ = 0;
};

class SilentAudioDevice : public AudioDevice {
 public:
  void Play(const AudioVoice&) override {}
  void Stop(uint64_t) override {}
};

class RecordingAudioDevice : public AudioDevice {
 public:
  struct Event {
    enum class Kind { Play, Stop } kind;
    AudioVoice voice;  // for Stop: only the id
    int frame = 0;
    float time = 0;
  };
  explicit RecordingAudioDevice(class App& app) : app_(app) {}
  void Play(const AudioVoice& voice) override;
  void Stop(uint64_t voiceId) override;

  const std::vector<Event>& events() const { return events_; }
  // Names of the clips played, in order ("" for a voice without a clip).
  std::vector<std::string> PlayedClips() const;
  void Clear() { events_.clear(); }

 private:
  class App& app_;
  std::vector<Event> events_;
};

}  // namespace engine
