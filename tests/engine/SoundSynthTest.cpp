// The code-made sounds: each generator gives a clip of the asked length, audible and within
// -1 ... 1, the same samples for the same name, and different steps for different variants.
#include <gtest/gtest.h>

#include <functional>

#include "engine/audio/SoundSynth.hpp"

using engine::AudioClip;
using engine::SoundSynth;

TEST(SoundSynth, ClipsHaveTheirLengthsAndStayInRange) {
  struct Row {
    const char* what;
    std::function<std::shared_ptr<AudioClip>()> make;
    float seconds;
  };
  const Row rows[] = {
      {"gunshot", [] { return SoundSynth::Gunshot("g", 140, 0.3f, 0.5f); }, 0.3f},
      {"explosion", [] { return SoundSynth::Explosion("e", 1.6f); }, 1.6f},
      {"mechanism",
       [] {
         return SoundSynth::Mechanism("m", {0, 0.1f}, 1200);
       },
       0.16f},
      {"footstep", [] { return SoundSynth::Footstep("f", 1); }, 0.12f},
      {"thud", [] { return SoundSynth::Thud("t"); }, 0.14f},
      {"tones",
       [] {
         return SoundSynth::Tones("n", {{440, 0.1f}, {0, 0.05f}, {880, 0.2f}});
       },
       0.35f},
      {"ringing", [] { return SoundSynth::Ringing("r", 2); }, 2},
  };
  for (const Row& r : rows) {
    auto c = r.make();
    ASSERT_TRUE(c) << r.what;
    EXPECT_NEAR(c->length(), r.seconds, 1e-3) << r.what;
    EXPECT_EQ(c->channels, 1) << r.what;
    const float peak = SoundSynth::Peak(*c);
    EXPECT_GT(peak, 0.05f) << r.what;  // audible
    EXPECT_LE(peak, 1.0f) << r.what;   // never clips
  }
  // A rest is silent; a negative length gives an empty clip, not a crash.
  auto rest = SoundSynth::Tones("rest", {{0, 0.1f}});
  EXPECT_EQ(SoundSynth::Peak(*rest), 0);
  EXPECT_TRUE(SoundSynth::Tones("none", {{440, -1}})->samples.empty());
}

TEST(SoundSynth, SameNameSameSoundAndStepsVary) {
  EXPECT_EQ(SoundSynth::Gunshot("ak", 140, 0.3f, 0.5f)->samples, SoundSynth::Gunshot("ak", 140, 0.3f, 0.5f)->samples);
  EXPECT_NE(SoundSynth::Footstep("step1", 1)->samples, SoundSynth::Footstep("step2", 2)->samples);
}
