#pragma once
// Sound effects made in code, so that the game ships no recordings: shots, explosions, mechanisms
// (reloads, draws, the buy menu's till), steps, hits and tone motifs (the announcer's cues, the
// bomb's keypad). Every clip is mono at 44.1 kHz, within -1 ... 1, and the same for the same name
// and parameters (the noise is seeded from the name).
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.hpp"

namespace engine {

class SoundSynth {
 public:
  using ClipPtr = std::shared_ptr<AudioClip>;
  struct Tone {
    float hz;       // 0: a rest
    float seconds;  // the note's length
  };

  // A gun: a noise crack over a body thump at `bodyHz`, decaying within `seconds`; `crack` is the
  // noise's share (0 ... 1).
  static ClipPtr Gunshot(std::string name, float bodyHz, float seconds, float crack);
  // A blast: darkened noise with a long tail over a low rumble.
  static ClipPtr Explosion(std::string name, float seconds);
  // Metallic clicks at the given times (seconds), each ringing at `hz`.
  static ClipPtr Mechanism(std::string name, std::vector<float> clickTimes, float hz);
  // A foot on the ground; `variant` shifts pitch and grain so that a walk does not repeat.
  static ClipPtr Footstep(std::string name, int variant);
  // A hit on a body: a short dull knock.
  static ClipPtr Thud(std::string name);
  // Notes one after another, each with a soft attack and release, two harmonics.
  static ClipPtr Tones(std::string name, const std::vector<Tone>& notes, float gain = 0.45f);
  // A high fading whine (ears ringing), `seconds` long.
  static ClipPtr Ringing(std::string name, float seconds);

  // The largest absolute sample (tests, levels).
  static float Peak(const AudioClip& clip);
};

}  // namespace engine
