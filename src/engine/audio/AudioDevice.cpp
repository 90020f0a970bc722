/*
 * Logs plays and stops in call order, stamped with the App's frame count and time.
 */
#include "engine/audio/AudioDevice.hpp"

#include "engine/App.hpp"
#include "engine/audio/AudioClip.hpp"

namespace engine {

void RecordingAudioDevice::Play(const AudioVoice& voice) {
  // The event copies the voice and so shares its clip, which stays alive until Clear().
  events_.push_back({Event::Kind::Play, voice, app_.time.frameCount, app_.time.time});
}

void RecordingAudioDevice::Stop(uint64_t voiceId) {
  AudioVoice v;
  v.id = voiceId;
  events_.push_back({Event::Kind::Stop, v, app_.time.frameCount, app_.time.time});
}

std::vector<std::string> RecordingAudioDevice::PlayedClips() const {
  std::vector<std::string> out;
  for (const auto& e : events_)
    if (e.kind == Event::Kind::Play) out.push_back(e.voice.clip ? e.voice.clip->name : "");
  return out;
}

}  // namespace engine
