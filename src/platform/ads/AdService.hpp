#pragma once
// The ad service: banner views (position, size, load, show, hide), interstitials (load, loaded,
// show, closed) and the one rewarded-video object (load for a unit, loaded, show, closed, reward).
// Events come on the App's main thread.
#include <memory>
#include <string>

#include "engine/AppService.hpp"
#include "platform/ads/AdEvent.hpp"
#include "platform/ads/AdTypes.hpp"

namespace platform {

class BannerView {
 public:
  virtual ~BannerView() = default;
  virtual void LoadAd(const AdRequest& request) = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual void Destroy() = 0;
  virtual bool isLoaded() const = 0;
  virtual bool isShown() const = 0;
};

class InterstitialAd {
 public:
  virtual ~InterstitialAd() = default;
  virtual void LoadAd(const AdRequest& request) = 0;
  virtual bool IsLoaded() const = 0;
  virtual void Show() = 0;
  virtual void Destroy() = 0;
  AdEvent<> OnAdClosed;
};

class RewardBasedVideoAd {
 public:
  virtual ~RewardBasedVideoAd() = default;
  virtual void LoadAd(const AdRequest& request, const std::string& adUnitId) = 0;
  virtual bool IsLoaded() const = 0;
  virtual void Show() = 0;
  AdEvent<> OnAdClosed;
  AdEvent<const Reward&> OnAdRewarded;
};

class AdService : public engine::AppService {
 public:
  virtual std::shared_ptr<BannerView> CreateBanner(const std::string& adUnitId, AdSize size, AdPosition position) = 0;
  virtual std::shared_ptr<InterstitialAd> CreateInterstitial(const std::string& adUnitId) = 0;
  virtual RewardBasedVideoAd& rewardedVideo() = 0;
};

}  // namespace platform
