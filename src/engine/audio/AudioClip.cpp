/*
 * Fills mono clips sample by sample from formulas of time, and keeps a list of clips by name.
 * Click and Shot hand a wave function to Synth, while Beep has its own loop because its pitch is a
 * parameter.
 */
#include "engine/audio/AudioClip.hpp"

#include <cmath>
#include <cstdint>

namespace engine {

std::shared_ptr<AudioClip> AudioClip::Silent(std::string name, float seconds) {
  auto c = std::make_shared<AudioClip>();
  c->name = std::move(name);
  c->lengthSeconds = seconds;
  return c;
}

namespace {
// `wave` is a plain function pointer, so the lambdas passed in cannot capture: all they know is
// the time and the total length.
std::shared_ptr<AudioClip> Synth(std::string name, float seconds, float (*wave)(float t, float s)) {
  auto c = std::make_shared<AudioClip>();
  c->name = std::move(name);
  size_t n = static_cast<size_t>(seconds * static_cast<float>(c->frequency));
  c->samples.resize(n);
  for (size_t i = 0; i < n; ++i) {
    float t = static_cast<float>(i) / static_cast<float>(c->frequency);
    c->samples[i] = wave(t, seconds);
  }
  c->lengthSeconds = seconds;
  return c;
}
}  // namespace

std::shared_ptr<AudioClip> AudioClip::Click(std::string name) {
  return Synth(std::move(name), 0.02f,
               [](float t, float s) { return std::sin(t * 2.0f * 3.14159265f * 2000.0f) * (1.0f - t / s) * 0.6f; });
}

std::shared_ptr<AudioClip> AudioClip::Beep(std::string name, float hz, float seconds) {
  auto c = std::make_shared<AudioClip>();
  c->name = std::move(name);
  size_t n = static_cast<size_t>(seconds * static_cast<float>(c->frequency));
  c->samples.resize(n);
  for (size_t i = 0; i < n; ++i) {
    float t = static_cast<float>(i) / static_cast<float>(c->frequency);
    // Ramps over 20 ms at both ends to avoid clicks: at t = 0.01 the level is 0.5. Beeps under 40
    // ms never reach full level.
    float env = std::fmin(1.0f, std::fmin(t, seconds - t) * 50.0f);
    c->samples[i] = std::sin(t * 2.0f * 3.14159265f * hz) * env * 0.4f;
  }
  c->lengthSeconds = seconds;
  return c;
}

std::shared_ptr<AudioClip> AudioClip::Shot(std::string name) {
  return Synth(std::move(name), 0.25f, [](float t, float s) {
    // Deterministic noise burst with a fast decay.
    uint32_t x = static_cast<uint32_t>(t * 44100.0f) * 2654435761u;
    // Folds high bits into the low 16, the only ones the next line uses.
    x ^= x >> 13;
    // Maps 0 to -1, 32768 to 0 and 65535 to just under 1.
    float noise = static_cast<float>(x & 0xFFFF) / 32768.0f - 1.0f;
    return noise * std::exp(-t * 18.0f) * (1.0f - t / s) * 0.8f;
  });
}

// The clip must not be null. A clip with the same name is replaced in its slot, so names stay
// unique; holders of the old clip keep it.
void AudioClips::Register(std::shared_ptr<AudioClip> clip) {
  for (auto& c : clips_) {
    if (c->name == clip->name) {
      c = std::move(clip);
      return;
    }
  }
  clips_.push_back(std::move(clip));
}

std::shared_ptr<AudioClip> AudioClips::Get(const std::string& name) const {
  for (const auto& c : clips_)
    if (c->name == name) return c;
  return nullptr;
}

}  // namespace engine
