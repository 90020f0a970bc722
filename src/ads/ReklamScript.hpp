#pragma once
// The advert component: the one instance of the process loads and shows the banner, interstitials
// and rewarded videos of the ad service. Other code reaches it only through its static operations,
// which do nothing (or answer false) while no instance exists. A rewarded video's reward raises the
// menu's shown coin balance by 100.
#include <functional>
#include <memory>
#include <string>

#include "engine/Component.hpp"
#include "engine/Object.hpp"
#include "platform/ads/AdService.hpp"

namespace engine {
class GameObject;
}

namespace Quorvel {

class ReklamScript : public engine::Component {
 public:
  using RewardedVideoOdul = std::function<void(const platform::Reward&)>;

  engine::Ref<engine::GameObject> GC;
  std::string bannerID, interstitialID, rewardedVideoID;
  bool testMod = false;
  std::string testDeviceID;
  bool cocuklaraYonelikReklamGoster = false;
  platform::AdPosition bannerPozisyonu = platform::AdPosition::Bottom;
  std::shared_ptr<platform::BannerView> bannerReklam;
  std::shared_ptr<platform::InterstitialAd> interstitialReklam;
  float interstitialIstekTimeoutZamani = 0;
  float rewardedVideoIstekTimeoutZamani = 0;
  std::string interstitialGosterCoroutine, rewardedVideoGosterCoroutine;  // running show tasks; empty when idle
  RewardedVideoOdul odulDelegate;
  // The rewarded unit of test mode (configuration).
  std::string testRewardedVideoID;

  // The current App's instance, or null.
  static ReklamScript* instance();

  static void BannerGoster();
  static void BannerGizle();
  static bool InterstitialHazirMi();
  static void InterstitialReklamAl();
  static void InsterstitialGoster();
  static bool RewardedReklamHazirMi();
  static void RewardedReklamAl();
  static void RewardedReklamGoster(RewardedVideoOdul odul);
  static void reklamgoster();

  void BannerReklamYukle();
  void InterstitialReklamYukle();
  void RewardedReklamYukle();
  platform::AdRequest ReklamIstegiOlustur(bool test) const;
  void InterstitialDelegate();
  void RewardedVideoDelegate();
  void RewardedVideoOdullendir(const platform::Reward& reward);

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  static constexpr float kInterstitialRequestTimeout = 10.0f;
  static constexpr float kRewardedRequestTimeout = 30.0f;
  static constexpr float kInterstitialShowWait = 2.5f;
  static constexpr float kRewardedShowWait = 10.0f;
  static constexpr float kRewardCoins = 100.0f;
  static constexpr const char* kSimulatorDevice = "SIMULATOR";

 private:
  platform::AdService* Service() const;
  float Now() const;
  bool RewardedLoaded() const;
  bool isInstance_ = false;
};

}  // namespace Quorvel
