#pragma once
// A sound: its name, length and, when it was made in memory, its samples (float, interleaved).
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct AudioClip {
  std::string name;
  int frequency = 44100;
  int channels = 1;
  std::vector<float> samples;  // interleaved, -1 ... 1; may be empty (length then comes from `lengthSeconds`)
  float lengthSeconds = 0.0f;

  float length() const {
    if (!samples.empty() && frequency > 0 && channels > 0)
      return static_cast<float>(samples.size() / static_cast<size_t>(channels)) / static_cast<float>(frequency);
    return lengthSeconds;
  }

  // A clip of `seconds` with no samples (tests, placeholders).
  static std::shared_ptr<AudioClip> Silent(std::string name, float seconds);
  // Synthesised clips for the desktop: a short click, a beep, a shot.
  static std::shared_ptr<AudioClip> Click(std::string name = "click");
  static std::shared_ptr<AudioClip> Beep(std::string name = "beep", float hz = 880.0f, float seconds = 0.15f);
  static std::shared_ptr<AudioClip> Shot(std::string name = "shot");
};

// The App's clips by name.
class AudioClips {
 public:
  void Register(std::shared_ptr<AudioClip> clip);
  std::shared_ptr<AudioClip> Get(const std::string& name) const;

 private:
  std::vector<std::shared_ptr<AudioClip>> clips_;
};

}  // namespace engine
