/*
 * Opens an SDL playback device whose callback pulls mixed samples from mixer_. SDL runs that
 * callback on its own thread, so every method that touches mixer_ holds mutex_.
 */
#include "engine/frontend/SdlAudioDevice.hpp"

#include <SDL.h>

#include "engine/App.hpp"

namespace engine::frontend {

SdlAudioDevice::SdlAudioDevice(App& app) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    app.log.Error(std::string("audio: no SDL audio (") + SDL_GetError() + "), sounds stay silent");
    return;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = kFrequency;
  want.format = AUDIO_F32SYS;
  want.channels = kChannels;
  want.samples = 1024;
  want.callback = &SdlAudioDevice::Callback;
  want.userdata = this;
  // Allowing no changes makes SDL convert for the hardware, so the callback can rely on the
  // requested format.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    app.log.Error(std::string("audio: cannot open an audio device (") + SDL_GetError() + "), sounds stay silent");
    // Undone here because the destructor only cleans up when device_ is set.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  // SDL opens devices paused.
  SDL_PauseAudioDevice(device_, 0);
}

SdlAudioDevice::~SdlAudioDevice() {
  if (device_) {
    // Closing stops the callback before the mixer and mutex it uses are destroyed.
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

void SdlAudioDevice::Callback(void* self, unsigned char* stream, int bytes) {
  auto* dev = static_cast<SdlAudioDevice*>(self);
  std::lock_guard<std::mutex> lock(dev->mutex_);
  // Mix counts frames: 8192 bytes at 8 bytes per stereo frame are 1024 frames.
  dev->mixer_.Mix(reinterpret_cast<float*>(stream), bytes / static_cast<int>(sizeof(float) * kChannels));
}

void SdlAudioDevice::Play(const AudioVoice& voice) {
  std::lock_guard<std::mutex> lock(mutex_);
  mixer_.Play(voice);
}

void SdlAudioDevice::Stop(uint64_t voiceId) {
  std::lock_guard<std::mutex> lock(mutex_);
  mixer_.Stop(voiceId);
}

void SdlAudioDevice::SetVolume(uint64_t voiceId, float volume) {
  std::lock_guard<std::mutex> lock(mutex_);
  mixer_.SetVolume(voiceId, volume);
}

size_t SdlAudioDevice::voiceCount() {
  std::lock_guard<std::mutex> lock(mutex_);
  return mixer_.voiceCount();
}

}  // namespace engine::frontend
