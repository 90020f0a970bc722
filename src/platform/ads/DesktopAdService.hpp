#pragma once
// The desktop's simulated ad service: an ad loads after a configurable delay (or fails, when set
// to), a shown interstitial or rewarded video covers the screen with a placeholder for a few
// seconds and then closes (a rewarded video reports its reward first); a shown banner is a strip
// at its position. Every load request is recorded for tests.
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/AdService.hpp"

namespace engine {
class App;
class GameObject;
}  // namespace engine

namespace platform {

struct DesktopAdConfig {
  double loadDelaySeconds = 1.0;
  bool failLoads = false;
  double showSeconds = 3.0;
  bool placeholder = true;  // draw the placeholder on the canvas
  Reward reward{"coins", 100};
};

struct AdLoadRecord {
  std::string format;  // "banner", "interstitial", "rewarded"
  std::string adUnitId;
  AdRequest request;
};

class DesktopAdService final : public AdService {
 public:
  DesktopAdService(engine::App& app, DesktopAdConfig config);
  ~DesktopAdService() override;

  std::shared_ptr<BannerView> CreateBanner(const std::string& adUnitId, AdSize size, AdPosition position) override;
  std::shared_ptr<InterstitialAd> CreateInterstitial(const std::string& adUnitId) override;
  RewardBasedVideoAd& rewardedVideo() override;
  void OnMainThread() override;

  DesktopAdConfig& config() { return config_; }
  const std::vector<AdLoadRecord>& loads() const { return loads_; }
  int shows() const { return shows_; }
  // A full-screen advert is on the screen.
  bool showing() const;

  struct Ad;

 private:
  friend struct Ad;
  engine::GameObject* MakePlaceholder(const std::string& caption, bool fullScreen, AdPosition position);

  engine::App& app_;
  DesktopAdConfig config_;
  std::vector<std::weak_ptr<Ad>> ads_;
  std::shared_ptr<Ad> rewarded_;
  std::vector<AdLoadRecord> loads_;
  int shows_ = 0;
};

}  // namespace platform
