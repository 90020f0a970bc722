/*
 * Turns a source's settings into voices for the App's audio device. The device reports nothing
 * back: whether the sound still runs, and where it is, is worked out from the start time, the
 * clip's length and the pitch.
 */
#include "engine/audio/AudioSource.hpp"

#include "engine/App.hpp"
#include "engine/audio/AudioClip.hpp"
#include "engine/audio/AudioDevice.hpp"

namespace engine {

AudioListener& AudioListener::Get() { return App::Current().Global<AudioListener>(); }

AudioDevice* AudioSource::Device() const { return app().GetService<AudioDevice>(); }

void AudioSource::Awake() {
  if (playOnAwake && clip) Play();
}

void AudioSource::Play() {
  AudioDevice* dev = Device();
  // Must come before voice_ takes the new id, or the old voice could no longer be stopped.
  if (playing_ && dev) dev->Stop(voice_);
  // Set even without a device, so isPlaying() and time() also work with no sound output.
  playing_ = clip != nullptr;
  startedAt_ = app().time.realtimeSinceStartup;
  if (!playing_ || !dev) return;
  AudioVoice v;
  v.id = voice_ = dev->NextVoiceId();
  v.clip = clip;
  v.sourceName = gameObject().name();
  // Fixed when the voice starts; later changes to volume or mute are not sent on. Volume 0.5 with
  // listener volume 0.8 plays at 0.4.
  v.volume = mute ? 0.0f : volume * app().Global<AudioListener>().volume;
  v.pitch = pitch;
  v.loop = loop;
  v.position = transform().position();
  dev->Play(v);
}

void AudioSource::PlayOneShot(std::shared_ptr<const AudioClip> oneShot, float volumeScale) {
  AudioDevice* dev = Device();
  if (!oneShot || !dev) return;
  AudioVoice v;
  // The id is not kept, so Stop() and isPlaying() ignore one-shots.
  v.id = dev->NextVoiceId();
  v.clip = std::move(oneShot);
  v.sourceName = gameObject().name();
  v.volume = mute ? 0.0f : volume * volumeScale * app().Global<AudioListener>().volume;
  v.pitch = pitch;
  v.oneShot = true;
  v.position = transform().position();
  dev->Play(v);
}

void AudioSource::Stop() {
  // Makes the second call harmless when both OnDisable and OnDestroy run. playing_ also stays set
  // after a clip ends by itself, so a device can be told to stop a finished voice.
  if (!playing_) return;
  playing_ = false;
  if (AudioDevice* dev = Device()) dev->Stop(voice_);
}

bool AudioSource::isPlaying() const {
  if (!playing_ || !clip) return false;
  if (loop) return true;
  float p = pitch > 0 ? pitch : 1.0f;
  // A 2 s clip at pitch 2 is over after 1 s; a pitch of 0 or below counts as 1 here.
  return app().time.realtimeSinceStartup - startedAt_ < clip->length() / p;
}

float AudioSource::time() const {
  if (!playing_ || !clip) return 0.0f;
  float len = clip->length();
  float t = static_cast<float>(app().time.realtimeSinceStartup - startedAt_) * pitch;
  return loop && len > 0 ? std::fmod(t, len) : std::min(t, len);
}

void AudioSource::OnDisable() { Stop(); }
void AudioSource::OnDestroy() { Stop(); }

Component* AudioSource::CopyTo(GameObject& target) const {
  AudioSource& c = target.AddComponent<AudioSource>();
  c.clip = clip;
  c.volume = volume;
  c.pitch = pitch;
  c.loop = loop;
  c.mute = mute;
  c.playOnAwake = playOnAwake;
  c.spatialBlend = spatialBlend;
  return &c;
}

}  // namespace engine
