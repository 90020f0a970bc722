/*
 * Sums the playing voices into one output block, then limits the sum. Play appends a voice with
 * its own read position, Mix advances it frame by frame and drops voices that ran out, and Limit
 * scales the finished block. Voices and the limiter's gain carry over between Mix calls, so
 * consecutive blocks continue each other.
 */
#include "engine/frontend/AudioMixer.hpp"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioClip.hpp"

namespace engine::frontend {

// The release share is exponential: at 44100 Hz it is 1 - exp(-1 / 11025), about 0.00009 per
// frame.
AudioMixer::AudioMixer(int frequency, int channels)
    : frequency_(frequency),
      channels_(channels),
      release_(1.0f - std::exp(-1.0f / (kLimitReleaseSeconds * static_cast<float>(std::max(1, frequency))))) {}

void AudioMixer::Play(const AudioVoice& v) {
  if (!v.clip || v.clip->samples.empty() || v.clip->channels <= 0 || v.clip->frequency <= 0) return;
  // A 22050 Hz clip on a 44100 Hz output at pitch 1 steps 0.5 clip frames per output frame. The
  // pitch's sign is dropped, and the 0.01 floor keeps the position moving.
  double step = static_cast<double>(v.clip->frequency) / frequency_ * std::max(0.01f, std::fabs(v.pitch));
  voices_.push_back({v.id, v.clip, v.volume, step, 0.0, v.loop});
}

void AudioMixer::Stop(uint64_t id) {
  voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [id](const Voice& v) { return v.id == id; }),
                voices_.end());
}

void AudioMixer::SetVolume(uint64_t id, float volume) {
  for (auto& v : voices_)
    if (v.id == id) v.volume = volume;
}

void AudioMixer::Mix(float* out, int frames) {
  std::fill(out, out + static_cast<size_t>(frames) * static_cast<size_t>(channels_), 0.0f);
  for (auto& v : voices_) {
    const auto& s = v.clip->samples;
    const int cc = v.clip->channels;
    const size_t clipFrames = s.size() / static_cast<size_t>(cc);
    for (int f = 0; f < frames; ++f) {
      if (v.position >= static_cast<double>(clipFrames)) {
        if (!v.loop) break;
        // Keeping the remainder holds the loop's timing: position 100.5 in a 100-frame clip goes
        // on at 0.5.
        v.position = std::fmod(v.position, static_cast<double>(clipFrames));
      }
      size_t i0 = static_cast<size_t>(v.position);
      // The last frame blends into the first when looping, otherwise with itself, so the read
      // stays inside the clip.
      size_t i1 = i0 + 1 < clipFrames ? i0 + 1 : (v.loop ? 0 : i0);
      float t = static_cast<float>(v.position - static_cast<double>(i0));
      for (int c = 0; c < channels_; ++c) {
        size_t ch = static_cast<size_t>(std::min(c, cc - 1));
        float a = s[i0 * static_cast<size_t>(cc) + ch], b = s[i1 * static_cast<size_t>(cc) + ch];
        out[static_cast<size_t>(f) * static_cast<size_t>(channels_) + static_cast<size_t>(c)] +=
            v.volume * (a + (b - a) * t);
      }
      v.position += v.step;
    }
  }
  voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                               [](const Voice& v) {
                                 return !v.loop &&
                                        v.position >= static_cast<double>(v.clip->samples.size() /
                                                                          static_cast<size_t>(v.clip->channels));
                               }),
                voices_.end());
  Limit(out, frames);
}

void AudioMixer::Limit(float* out, int frames) {
  const size_t cc = static_cast<size_t>(channels_);
  for (size_t f = 0; f < static_cast<size_t>(frames); ++f) {
    float* frame = out + f * cc;
    float peak = 0;
    for (size_t c = 0; c < cc; ++c) peak = std::max(peak, std::fabs(frame[c]));
    // The gain drops at once: a peak of 2.0 at gain 1 makes it 0.4455 for this same frame. All
    // channels share it, which keeps their balance.
    if (peak * gain_ > kLimitThreshold) gain_ = kLimitThreshold / peak;
    for (size_t c = 0; c < cc; ++c) frame[c] = std::clamp(frame[c] * gain_, -kLimitThreshold, kLimitThreshold);
    gain_ += (1.0f - gain_) * release_;
  }
}

}  // namespace engine::frontend
