#pragma once
// What an ad request carries, where a banner sits and how big it is, and the reward record of a
// rewarded video.
#include <map>
#include <string>
#include <vector>

namespace platform {

enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };

struct AdSize {
  int width = 320;
  int height = 50;
  bool fullWidthAdaptive = false;
  // The banner as wide as the screen, its height chosen by the service.
  static AdSize FullWidthAdaptive() { return AdSize{0, 0, true}; }
};

struct AdRequest {
  std::vector<std::string> testDevices;
  bool tagForChildDirectedTreatment = false;
  std::map<std::string, std::string> extras;
};

struct Reward {
  std::string type;
  double amount = 0;
};

}  // namespace platform
