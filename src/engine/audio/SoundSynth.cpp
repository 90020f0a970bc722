/*
 * Builds each sound in one pass over a zeroed mono buffer, mixing sine waves with noise and
 * shaping them with decaying envelopes. Make sizes the buffer, Noise and Decay supply one value
 * per sample, and Limit bends the sum back into range. Noise and Decay carry state from sample to
 * sample, so adding or skipping a Next() call changes the rest of the clip.
 */
#include "engine/audio/SoundSynth.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine {

namespace {

constexpr float kTwoPi = 6.28318530718f;
constexpr int kRate = 44100;

// Small deterministic noise source seeded from a clip's name.
class Noise {
 public:
  explicit Noise(const std::string& seed) {
    uint32_t h = 2166136261u;  // FNV-1a
    for (unsigned char c : seed) h = (h ^ c) * 16777619u;
    // The shifts and xors in Next() would turn a state of 0 into 0 for ever.
    state_ = h ? h : 1;
  }
  float Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // The low 24 bits map to the range from -1 to just under 1.
    return static_cast<float>(state_ & 0xFFFFFF) / 8388608.0f - 1.0f;
  }

 private:
  uint32_t state_;
};

std::shared_ptr<AudioClip> Make(std::string name, float seconds) {
  auto c = std::make_shared<AudioClip>();
  c->name = std::move(name);
  c->frequency = kRate;
  c->channels = 1;
  // A negative length gives an empty clip; converting it to size_t unclamped would be undefined.
  c->samples.assign(static_cast<size_t>(std::max(0.0f, seconds) * kRate), 0.0f);
  c->lengthSeconds = seconds;
  return c;
}

// Soft limit, so that summed layers never leave -1 ... 1 (a cheap tanh-like curve).
float Limit(float x) {
  // The curve reaches exactly 1 at x = 3 (3 x 36 / 108), so clamping there leaves no jump. An
  // input of 1 comes out as 28 / 36, about 0.78.
  x = std::clamp(x, -3.0f, 3.0f);
  return std::clamp(x * (27 + x * x) / (27 + 9 * x * x), -1.0f, 1.0f);
}

// An exponential decay stepped once a sample: exp(-rate x t) without an exp per sample.
class Decay {
 public:
  // The first Next() returns 1. At rate 60 the value has dropped to about 0.37 after 1/60 s.
  explicit Decay(float rate) : step_(std::exp(-rate / static_cast<float>(kRate))) {}
  float Next() {
    const float v = value_;
    value_ *= step_;
    return v;
  }

 private:
  float step_, value_ = 1;
};

float Time(size_t i) { return static_cast<float>(i) / static_cast<float>(kRate); }

}  // namespace

SoundSynth::ClipPtr SoundSynth::Gunshot(std::string name, float bodyHz, float seconds, float crack) {
  // The name is copied, not moved, because the noise seed on the next line still needs it.
  auto c = Make(name, seconds);
  Noise noise(name);
  crack = std::clamp(crack, 0.0f, 1.0f);
  float low = 0;
  Decay fast(60), slow(14);
  for (size_t i = 0; i < c->samples.size(); ++i) {
    const float t = Time(i);
    const float n = noise.Next();
    low += (n - low) * 0.18f;  // a darker copy for the body
    const float tail = 1 - t / seconds;
    const float snap = n * fast.Next() * crack;
    // The sine's pitch slides down: the phase term makes the momentary frequency bodyHz x (1 - 0.8
    // t / seconds), so 100 Hz ends at 20 Hz. At full crack the body is halved; at 0 only the body
    // is heard.
    const float body =
        (low * 2.2f + std::sin(kTwoPi * bodyHz * t * (1 - 0.4f * t / seconds))) * slow.Next() * (1 - crack * 0.5f);
    c->samples[i] = Limit((snap + body) * 1.4f * tail) * 0.9f;
  }
  return c;
}

SoundSynth::ClipPtr SoundSynth::Explosion(std::string name, float seconds) {
  auto c = Make(name, seconds);
  Noise noise(name);
  float a = 0, b = 0, phase = 0;
  Decay tail(2.2f), sweep(3), crack(30);
  for (size_t i = 0; i < c->samples.size(); ++i) {
    const float t = Time(i);
    const float n = noise.Next();
    a += (n - a) * 0.08f;  // two one-pole filters: a deep roar
    b += (a - b) * 0.08f;
    const float attack = std::min(1.0f, t * 200);
    const float env = attack * tail.Next() * (1 - t / seconds);
    // The pitch falls from 63 towards 38 Hz, so the phase is summed step by step; multiplying the
    // current pitch by t would bend the sweep.
    phase += kTwoPi * (38 + 25 * sweep.Next()) / static_cast<float>(kRate);
    const float rumble = std::sin(phase);
    c->samples[i] = Limit((b * 9 + rumble * 0.8f + n * crack.Next() * 0.6f) * env) * 0.95f;
  }
  return c;
}

SoundSynth::ClipPtr SoundSynth::Mechanism(std::string name, std::vector<float> clickTimes, float hz) {
  float end = 0.05f;
  // Leaves 0.06 s for the latest click to ring out, in whatever order the times come: clicks at 0
  // and 0.3 give 0.36 s.
  for (float at : clickTimes) end = std::max(end, at + 0.06f);
  auto c = Make(name, end);
  Noise noise(name);
  for (float at : clickTimes) {
    const size_t from = static_cast<size_t>(std::max(0.0f, at) * kRate);
    Decay ringDecay(90), snapDecay(400);
    for (size_t i = from; i < c->samples.size() && i < from + static_cast<size_t>(0.06f * kRate); ++i) {
      const float t = Time(i - from);
      const float ring = std::sin(kTwoPi * hz * t) * 0.6f + std::sin(kTwoPi * hz * 2.76f * t) * 0.3f;
      // Added rather than assigned, since clicks closer than 0.06 s overlap. That is why limiting
      // waits until all of them are in.
      c->samples[i] += (ring * ringDecay.Next() + noise.Next() * snapDecay.Next()) * 0.5f;
    }
  }
  for (float& s : c->samples) s = Limit(s);
  return c;
}

SoundSynth::ClipPtr SoundSynth::Footstep(std::string name, int variant) {
  auto c = Make(name, 0.12f);
  Noise noise(name);
  // Variants 0 to 3 give 80, 92, 104 and 116 Hz, then repeat. The noise depends on the name alone.
  const float hz = 80 + 12 * static_cast<float>(variant % 4);
  float low = 0;
  Decay decay(40);
  for (size_t i = 0; i < c->samples.size(); ++i) {
    const float t = Time(i);
    low += (noise.Next() - low) * 0.25f;
    c->samples[i] = Limit((std::sin(kTwoPi * hz * t) * 0.7f + low * 1.5f) * decay.Next()) * 0.6f;
  }
  return c;
}

SoundSynth::ClipPtr SoundSynth::Thud(std::string name) {
  auto c = Make(name, 0.14f);
  Noise noise(name);
  float low = 0;
  Decay decay(30);
  for (size_t i = 0; i < c->samples.size(); ++i) {
    const float t = Time(i);
    low += (noise.Next() - low) * 0.3f;
    c->samples[i] = Limit((std::sin(kTwoPi * 170 * t) + low * 2) * decay.Next()) * 0.7f;
  }
  return c;
}

SoundSynth::ClipPtr SoundSynth::Tones(std::string name, const std::vector<Tone>& notes, float gain) {
  float total = 0;
  for (const Tone& n : notes) total += std::max(0.0f, n.seconds);
  auto c = Make(std::move(name), total);
  size_t at = 0;
  for (const Tone& n : notes) {
    const size_t count = static_cast<size_t>(std::max(0.0f, n.seconds) * kRate);
    Decay fade(2);
    // A rest skips the loop and keeps its zeros, while `at` still moves past it. The bound on the
    // buffer covers rounding between the summed length and the per-note counts.
    for (size_t i = 0; i < count && at + i < c->samples.size() && n.hz > 0; ++i) {
      const float t = Time(i);
      // Rises over 12.5 ms and falls over the last 33 ms; a note too short for both never reaches
      // full level.
      const float env = std::min({1.0f, t * 80, (n.seconds - t) * 30}) * fade.Next();
      const float wave = std::sin(kTwoPi * n.hz * t) * 0.8f + std::sin(kTwoPi * n.hz * 2 * t) * 0.2f;
      // The two harmonics sum to at most 1 and there is no Limit here, so a gain up to 1 keeps the
      // clip in range.
      c->samples[at + i] = wave * std::max(0.0f, env) * gain;
    }
    at += count;
  }
  return c;
}

SoundSynth::ClipPtr SoundSynth::Ringing(std::string name, float seconds) {
  auto c = Make(std::move(name), seconds);
  for (size_t i = 0; i < c->samples.size(); ++i) {
    const float t = Time(i);
    c->samples[i] = std::sin(kTwoPi * 3400 * t) * std::min(1.0f, t * 20) * (1 - t / seconds) * 0.3f;
  }
  return c;
}

float SoundSynth::Peak(const AudioClip& clip) {
  float p = 0;
  for (float s : clip.samples) p = std::max(p, std::fabs(s));
  return p;
}

}  // namespace engine
