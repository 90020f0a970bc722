/*
 * Keeps the current level a valid index into the fixed table of six names: a request for 9 is
 * stored as 5, and -1 as 0.
 */
#include "engine/Quality.hpp"

namespace engine {

const std::array<std::string, Quality::kLevelCount>& Quality::names() {
  static const std::array<std::string, kLevelCount> kNames = {"Very Low", "Low",       "Medium",
                                                              "High",     "Very High", "Ultra"};
  return kNames;
}

void Quality::SetQualityLevel(int level) { level_ = level < 0 ? 0 : (level >= kLevelCount ? kLevelCount - 1 : level); }

}  // namespace engine
