// The advert component on the simulated ad service: one instance, requests and their time-outs,
// the show tasks, and the reward that raises the shown balance.
#include <gtest/gtest.h>

#include "account/QVMenuFeatures.hpp"
#include "ads/ReklamScript.hpp"
#include "engine/App.hpp"
#include "engine/GameObject.hpp"
#include "engine/Scene.hpp"
#include "engine/ui/Text.hpp"
#include "platform/ads/DesktopAdService.hpp"
#include "support/QuietConfig.hpp"

namespace {

using Quorvel::ReklamScript;

// Fixture with an App and a simulated ad service whose loads take 1 s and whose shows last 2 s.
// The waits in the tests are chosen around these two times, for example 1.2 s for a finished load
// and 2.2 s for a closed advert.
class ReklamScriptTest : public ::testing::Test {
 protected:
  ReklamScriptTest() : app(testing_support::QuietConfig()), scope(app) {
    platform::DesktopAdConfig c;
    c.loadDelaySeconds = 1.0;
    c.showSeconds = 2.0;
    c.placeholder = false;
    ads = &app.AddService<platform::DesktopAdService>(app, c);
  }
  // The ids are set after the component is added, which works because the requests go out only
  // once the App steps. For the same reason tests may change further fields between Add and Run.
  ReklamScript& Add(engine::Scene* scene = nullptr, const std::string& interstitial = "inter") {
    engine::GameObject& o = scene ? scene->CreateObject("Ads") : app.CreateObject("Ads");
    auto& r = o.AddComponent<ReklamScript>();
    r.bannerID = "banner";
    r.interstitialID = interstitial;
    r.rewardedVideoID = "rewarded";
    r.testRewardedVideoID = "test-rewarded";
    return r;
  }
  void Run(float seconds) {
    for (float t = 0; t < seconds; t += 0.05f) app.Step(0.05f);
  }
  int Loads(const std::string& format) const {
    int n = 0;
    // The comparison adds 1 for each load of the given format and 0 for the others, failed loads
    // included.
    for (const auto& l : ads->loads()) n += l.format == format;
    return n;
  }

  // Declared before the scope, so the App is built first and destroyed last; the scope refers to
  // it.
  engine::App app;
  engine::App::Scope scope;
  platform::DesktopAdService* ads;
};

TEST_F(ReklamScriptTest, StaticOperationsAreSafeWithoutAnInstance) {
  ReklamScript::BannerGoster();
  ReklamScript::BannerGizle();
  ReklamScript::InsterstitialGoster();
  ReklamScript::RewardedReklamGoster(nullptr);
  ReklamScript::reklamgoster();
  EXPECT_FALSE(ReklamScript::InterstitialHazirMi());
  EXPECT_FALSE(ReklamScript::RewardedReklamHazirMi());
  EXPECT_TRUE(ads->loads().empty());
}

TEST_F(ReklamScriptTest, TwoSceneAdvertComponentsLeaveTheFirst) {
  // The device id marks which component survived. The first one outlives its scene, and the second
  // is gone before it requests anything, so only three loads are recorded.
  app.scenes.Register(0, "A", [this](engine::Scene& s) { Add(&s).testDeviceID = "first"; });
  app.scenes.Register(1, "B", [this](engine::Scene& s) { Add(&s).testDeviceID = "second"; });
  app.scenes.LoadScene(0);
  Run(0.1f);
  app.scenes.LoadScene(1);
  Run(0.1f);
  const auto all = app.FindObjectsOfType<ReklamScript>();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0]->testDeviceID, "first");
  EXPECT_EQ(ReklamScript::instance(), all[0]);
  // The instance loaded each format once, in order: banner, interstitial, rewarded.
  ASSERT_EQ(ads->loads().size(), 3u);
  EXPECT_EQ(ads->loads()[0].format, "banner");
  EXPECT_EQ(ads->loads()[1].format, "interstitial");
  EXPECT_EQ(ads->loads()[2].format, "rewarded");
}

TEST_F(ReklamScriptTest, RequestsNameTheTestDevicesAndTheChildDirectedTag) {
  ReklamScript& r = Add();
  r.testMod = true;
  r.testDeviceID = "dev-1";
  r.cocuklaraYonelikReklamGoster = true;
  Run(0.1f);
  ASSERT_EQ(ads->loads().size(), 3u);
  const auto& banner = ads->loads()[0].request;
  EXPECT_EQ(banner.testDevices, (std::vector<std::string>{"SIMULATOR", "dev-1"}));
  EXPECT_TRUE(banner.tagForChildDirectedTreatment);
  EXPECT_EQ(banner.extras.at("is_designed_for_families"), "true");
  // The rewarded request never names test devices; test mode swaps its unit.
  EXPECT_TRUE(ads->loads()[2].request.testDevices.empty());
  EXPECT_EQ(ads->loads()[2].adUnitId, "test-rewarded");
}

TEST_F(ReklamScriptTest, AnEmptyInterstitialIdSwitchesInterstitialsOff) {
  Add(nullptr, "");
  // Longer than the 1 s load, so an interstitial request would have shown up by now. Asking for
  // one directly and trying to show one must do nothing either.
  Run(2.0f);
  ReklamScript::InterstitialReklamAl();
  ReklamScript::InsterstitialGoster();
  Run(3.0f);
  EXPECT_FALSE(ReklamScript::InterstitialHazirMi());
  EXPECT_EQ(Loads("interstitial"), 0);
  EXPECT_EQ(ads->shows(), 0);
}

TEST_F(ReklamScriptTest, AShowWaitsForTheLoadAndTheNextRequestWaitsForItsTimeOut) {
  // Set before the component exists, so that its very first requests fail.
  ads->config().failLoads = true;
  ReklamScript& r = Add();
  Run(0.1f);
  EXPECT_EQ(Loads("interstitial"), 1);
  Run(5.0f);  // the load failed a while ago; its 10-second stamp has not passed
  ReklamScript::InsterstitialGoster();
  ReklamScript::InsterstitialGoster();  // replaces the first show task
  EXPECT_EQ(Loads("interstitial"), 1);
  EXPECT_TRUE(r.IsTaskRunning("InterstitialGoster"));
  // The show task gives up after 2.5 s without an advert. About 7.7 s have passed since the first
  // request, still short of the 10-second stamp.
  Run(2.6f);
  EXPECT_FALSE(r.IsTaskRunning("InterstitialGoster"));
  EXPECT_EQ(ads->shows(), 0);
  // Past the stamp a show asks again, and shows once the advert loads within 2.5 s.
  ads->config().failLoads = false;
  // Brings the time to about 10.7 s, past the stamp, so the next show may send a second request.
  // That load takes 1 s, well inside the 2.5 s the show task waits.
  Run(3.0f);
  ReklamScript::InsterstitialGoster();
  EXPECT_EQ(Loads("interstitial"), 2);
  Run(1.2f);
  EXPECT_EQ(ads->shows(), 1);
  // Closing requests the next one at once.
  Run(2.2f);
  EXPECT_EQ(Loads("interstitial"), 3);
}

// The reward shows no coins the backend did not grant (it grants none for an advert): the shown
// balance stays; a caller's callback still gets the service's record.
TEST_F(ReklamScriptTest, ARewardedVideoRaisesNoCoinsAndCallsTheReward) {
  auto& menu = app.CreateObject("Menu").AddComponent<Quorvel::QVMenuFeatures>();
  auto& label = app.CreateObject("Coins").AddComponent<engine::ui::Text>();
  menu.labelCoin = engine::Ref<engine::ui::Text>(label);
  menu.from = 250;
  label.text = "250";
  Add();
  Run(1.2f);
  ASSERT_TRUE(ReklamScript::RewardedReklamHazirMi());
  ReklamScript::reklamgoster();
  Run(2.2f);
  ASSERT_TRUE(ads->showing() == false);
  Run(1.1f);
  EXPECT_EQ(label.text, "250");
  EXPECT_FLOAT_EQ(menu.from, 250);
  // With a callback: it gets the service's reward record.
  Run(1.2f);
  double amount = 0;
  ReklamScript::RewardedReklamGoster([&](const platform::Reward& reward) { amount = reward.amount; });
  Run(2.2f);
  EXPECT_EQ(amount, 100);
  Run(1.1f);
  EXPECT_EQ(label.text, "250");
}

}  // namespace
