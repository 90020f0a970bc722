#pragma once
// Quality levels: six named levels and the current one.
#include <array>
#include <string>

namespace engine {

class Quality {
 public:
  static constexpr int kLevelCount = 6;
  static const std::array<std::string, kLevelCount>& names();

  int GetQualityLevel() const { return level_; }
  // Out-of-range levels are clamped to the nearest level.
  void SetQualityLevel(int level);

 private:
  int level_ = 3;
};

}  // namespace engine
