// The SDL device's mixer: voices at their rate and pitch, volume, loops, stops, and the limiter
// that keeps loud voices together below full scale.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/App.hpp"
#include "engine/audio/AudioClip.hpp"
#include "engine/audio/AudioDevice.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/audio/SoundSynth.hpp"
#include "engine/frontend/AudioMixer.hpp"
#include "support/QuietConfig.hpp"

using engine::AudioClip;
using engine::AudioVoice;
using engine::frontend::AudioMixer;

namespace {

// Sample i has the value i / 100, so an output value tells which position in the clip it was read
// from: 0.02 is sample 2, and 0.005 lies halfway between samples 0 and 1.
std::shared_ptr<AudioClip> Ramp(int frames, int frequency) {
  auto c = std::make_shared<AudioClip>();
  c->name = "ramp";
  c->frequency = frequency;
  c->channels = 1;
  for (int i = 0; i < frames; ++i) c->samples.push_back(static_cast<float>(i) / 100.0f);
  return c;
}

AudioVoice Voice(uint64_t id, std::shared_ptr<AudioClip> clip, float volume = 1, float pitch = 1, bool loop = false) {
  AudioVoice v;
  v.id = id;
  v.clip = std::move(clip);
  v.volume = volume;
  v.pitch = pitch;
  v.loop = loop;
  return v;
}

}  // namespace

TEST(AudioMixer, MonoClipOnBothChannelsScaledByVolumeThenEnds) {
  AudioMixer m(100, 2);
  m.Play(Voice(1, Ramp(4, 100), 0.5f));
  // Six interleaved stereo frames, filled with 9 so that Mix must overwrite the whole buffer,
  // including the two silent frames after the four-sample clip ends.
  std::vector<float> out(2 * 6, 9.0f);
  m.Mix(out.data(), 6);
  const std::vector<float> want = {0, 0, 0.005f, 0.005f, 0.01f, 0.01f, 0.015f, 0.015f, 0, 0, 0, 0};
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(out[i], want[i], 1e-6f) << i;
  EXPECT_EQ(m.voiceCount(), 0u);  // finished voices go
}

TEST(AudioMixer, RateAndPitchStepThroughTheClipAndLoopsWrap) {
  AudioMixer m(100, 1);
  m.Play(Voice(1, Ramp(4, 200), 1, 1, true));  // twice the output rate: every other sample
  std::vector<float> out(4);
  // The position moves 200 / 100 = 2 samples a frame: 0, 2, then 4, which wraps to 0, then 2.
  m.Mix(out.data(), 4);
  EXPECT_NEAR(out[0], 0.00f, 1e-6f);
  EXPECT_NEAR(out[1], 0.02f, 1e-6f);
  EXPECT_NEAR(out[2], 0.00f, 1e-6f);  // wrapped
  EXPECT_NEAR(out[3], 0.02f, 1e-6f);
  // A looping voice does not finish by itself, so it stays until Stop is called with its id.
  EXPECT_EQ(m.voiceCount(), 1u);
  m.Stop(1);
  EXPECT_EQ(m.voiceCount(), 0u);

  AudioMixer half(100, 1);
  half.Play(Voice(2, Ramp(4, 100), 1, 0.5f));  // half pitch: halfway samples interpolated
  // Positions 0, 0.5 and 1 are read. Only three frames are mixed, so the fourth value in the
  // buffer is left from the mixer above.
  half.Mix(out.data(), 3);
  EXPECT_NEAR(out[1], 0.005f, 1e-6f);
  EXPECT_NEAR(out[2], 0.01f, 1e-6f);
}

TEST(AudioMixer, SumsVoicesLimitsThemBelowFullScaleAndIgnoresClipsWithoutSamples) {
  AudioMixer m(100, 1);
  auto loud = std::make_shared<AudioClip>();
  loud->samples = {0.8f, -0.8f, 0.1f};
  loud->frequency = 100;
  m.Play(Voice(1, loud));
  m.Play(Voice(2, loud));
  m.Play(Voice(3, AudioClip::Silent("nothing", 1.0f)));
  EXPECT_EQ(m.voiceCount(), 2u);
  m.SetVolume(2, 0.5f);
  std::vector<float> out(3);
  m.Mix(out.data(), 3);
  // 0.8 + 0.4 pulled down to the threshold at once, the next frame's -1.2 too; the quiet third
  // frame keeps the lowered gain (it recovers slowly, no pumping).
  EXPECT_FLOAT_EQ(out[0], AudioMixer::kLimitThreshold);
  EXPECT_NEAR(out[1], -AudioMixer::kLimitThreshold, 1e-3f);
  EXPECT_NEAR(out[2], 0.15f * AudioMixer::kLimitThreshold / 1.2f, 2e-3f);
  EXPECT_LT(m.limiterGain(), 1.0f);
}

// The bomb's clips as the game plays them at once (blast, armed tones, beeps, two shots, the
// ringing), recorded by the recording device and mixed as the SDL device mixes them: summed
// plainly, thousands of the 88,200 samples of that second sit at full scale; limited, none
// does. A single quiet voice comes out sample for sample.
TEST(AudioMixer, TheBombsClipsTogetherStayBelowFullScale) {
  engine::App app(testing_support::QuietConfig(1, "mixer"));
  engine::App::Scope scope(app);
  auto& device = app.AddService<engine::RecordingAudioDevice>(app);
  using engine::SoundSynth;
  const std::vector<std::shared_ptr<AudioClip>> clips = {
      SoundSynth::Explosion("c4-explode", 2.5f),
      SoundSynth::Tones("c4-armed", {{1400, 0.07f}, {0, 0.05f}, {1400, 0.07f}, {0, 0.05f}, {1800, 0.12f}}),
      SoundSynth::Tones("c4-beep", {{1400, 0.08f}}, 0.4f),
      SoundSynth::Gunshot("ak47", 110, 0.35f, 0.6f),
      SoundSynth::Gunshot("m4", 130, 0.3f, 0.55f),
      SoundSynth::Ringing("flash-ringing", 2.5f)};
  for (const auto& c : clips) {
    auto& source = app.CreateObject(c->name).AddComponent<engine::AudioSource>();
    source.PlayOneShot(c);
  }
  ASSERT_EQ(device.PlayedClips().size(), clips.size());

  constexpr int kRate = 44100, kChannels = 2;
  AudioMixer mixer(kRate, kChannels);
  std::vector<float> plain(static_cast<size_t>(kRate), 0.0f);  // the plain sum, per frame (mono clips)
  for (const auto& e : device.events()) {
    ASSERT_EQ(e.kind, engine::RecordingAudioDevice::Event::Kind::Play);
    mixer.Play(e.voice);
    const auto& s = e.voice.clip->samples;
    for (size_t i = 0; i < plain.size() && i < s.size(); ++i) plain[i] += e.voice.volume * s[i];
  }
  std::vector<float> out(static_cast<size_t>(kRate) * kChannels);
  for (int f = 0; f < kRate; f += 1024) mixer.Mix(out.data() + f * kChannels, std::min(1024, kRate - f));
  int plainClipped = 0, limitedClipped = 0;
  float peak = 0;
  for (float v : plain) plainClipped += std::fabs(v) >= 1.0f ? kChannels : 0;
  for (float v : out) {
    limitedClipped += std::fabs(v) >= 1.0f ? 1 : 0;
    peak = std::max(peak, std::fabs(v));
  }
  EXPECT_GT(plainClipped, 1000) << "the fixture is loud enough to clip";
  EXPECT_EQ(limitedClipped, 0);
  EXPECT_LE(peak, AudioMixer::kLimitThreshold);
  EXPECT_GT(peak, 0.8f) << "loud stays loud";
  std::printf("bomb mix, one second: %d of %zu samples at full scale summed plainly, %d limited (peak %.3f)\n",
              plainClipped, out.size(), limitedClipped, peak);

  AudioMixer quiet(kRate, 1);
  quiet.Play(Voice(9, clips[2], 0.5f));
  std::vector<float> q(2000);
  quiet.Mix(q.data(), 2000);
  for (size_t i = 0; i < q.size(); ++i) ASSERT_FLOAT_EQ(q[i], 0.5f * clips[2]->samples[i]) << i;
  EXPECT_EQ(quiet.limiterGain(), 1.0f);
}
