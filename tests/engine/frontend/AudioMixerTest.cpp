// The SDL device's mixer: voices at their rate and pitch, volume, loops, stops, clamping.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/audio/AudioClip.hpp"
#include "engine/frontend/AudioMixer.hpp"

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

TEST(AudioMixer, SumsVoicesClampsAndIgnoresClipsWithoutSamples) {
  AudioMixer m(100, 1);
  auto loud = std::make_shared<AudioClip>();
  loud->samples = {0.8f, -0.8f};
  loud->frequency = 100;
  m.Play(Voice(1, loud));
  m.Play(Voice(2, loud));
  m.Play(Voice(3, AudioClip::Silent("nothing", 1.0f)));
  // The clip without samples is not taken up as a voice, so two remain of three.
  EXPECT_EQ(m.voiceCount(), 2u);
  // Changes only the voice with id 2, although both play the same clip. The sums are then 1.2 and
  // -1.2, beyond the range on either side.
  m.SetVolume(2, 0.5f);
  std::vector<float> out(2);
  m.Mix(out.data(), 2);
  EXPECT_FLOAT_EQ(out[0], 1.0f);  // 0.8 + 0.4, clamped
  EXPECT_FLOAT_EQ(out[1], -1.0f);
}
