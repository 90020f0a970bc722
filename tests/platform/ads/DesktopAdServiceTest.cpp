// The simulated ad service: loads after the delay or fails, a shown advert closes after its time,
// a rewarded video reports its reward before it closes, and handlers are registered once per owner.
#include <gtest/gtest.h>

#include "engine/App.hpp"
#include "engine/gui/GUI.hpp"
#include "engine/gui/GuiRecorder.hpp"
#include "platform/ads/DesktopAdService.hpp"
#include "support/QuietConfig.hpp"

namespace {

class DesktopAdServiceTest : public ::testing::Test {
 protected:
  DesktopAdServiceTest() : app(testing_support::QuietConfig()), scope(app) {
    platform::DesktopAdConfig c;
    c.loadDelaySeconds = 1.0;
    c.showSeconds = 3.0;
    ads = &app.AddService<platform::DesktopAdService>(app, c);
  }
  void Run(float seconds) {
    for (float t = 0; t < seconds; t += 0.05f) app.Step(0.05f);
  }
  engine::App app;
  engine::App::Scope scope;
  platform::DesktopAdService* ads;
};

TEST_F(DesktopAdServiceTest, AnInterstitialLoadsShowsAPlaceholderAndCloses) {
  auto ad = ads->CreateInterstitial("unit");
  int closed = 0;
  ad->OnAdClosed.Add(this, [&] { ++closed; });
  ad->OnAdClosed.Add(this, [&] { ++closed; });  // the same owner again: still one handler
  ad->Show();                                   // not loaded: nothing
  EXPECT_EQ(ads->shows(), 0);
  ad->LoadAd({});
  Run(0.9f);
  EXPECT_FALSE(ad->IsLoaded());
  Run(0.2f);
  ASSERT_TRUE(ad->IsLoaded());
  ad->Show();
  Run(0.1f);
  EXPECT_TRUE(ads->showing());
  EXPECT_NE(app.Find("AdPlaceholder"), nullptr);
  Run(3.0f);
  EXPECT_FALSE(ads->showing());
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(ad->IsLoaded());
}

// The game's windows (team board, scoreboard) are immediate-mode GUI, drawn after the canvas: the
// full-screen advert must lie over them and keep their buttons from being pressed through it.
class Board : public engine::Component {
 public:
  int presses = 0;
  void OnGUI() override {
    engine::gui::GUI::Window(
        7, engine::Rect(100, 100, 300, 200),
        [this](int) {
          if (engine::gui::GUI::Button(engine::Rect(20, 40, 200, 60), "TEAM")) ++presses;
        },
        "Board");
  }
};

TEST_F(DesktopAdServiceTest, AShownInterstitialCoversTheGuiWindowsAndTakesTheirPresses) {
  app.screen.SetResolution(800, 480, false);
  auto gui = engine::gui::GuiRecorder::Install(app);
  Board& board = app.CreateObject("Board").AddComponent<Board>();
  app.Step(0.05f);  // a press goes to what the last repaint showed
  auto click = [&] {
    gui->Click({220, 170});  // the board's button
    app.Step(0.05f);
  };
  click();
  ASSERT_EQ(board.presses, 1);

  auto ad = ads->CreateInterstitial("unit");
  ad->LoadAd({});
  Run(1.1f);
  ad->Show();
  Run(0.1f);
  // Painted last, over the whole screen.
  const engine::gui::DrawCommand& top = gui->commands().back();
  EXPECT_EQ(top.rect, engine::Rect(0, 0, 800, 480));
  EXPECT_NE(gui->Find(engine::gui::DrawKind::Button, "Advert (desktop test advert)"), nullptr);
  click();
  EXPECT_EQ(board.presses, 1) << "pressed through the advert";

  Run(3.0f);  // closed
  EXPECT_EQ(gui->Find(engine::gui::DrawKind::Button, "Advert (desktop test advert)"), nullptr);
  click();
  EXPECT_EQ(board.presses, 2);
}

TEST_F(DesktopAdServiceTest, AFailingLoadStaysUnloaded) {
  ads->config().failLoads = true;
  auto ad = ads->CreateInterstitial("unit");
  ad->LoadAd({});
  Run(2.0f);
  EXPECT_FALSE(ad->IsLoaded());
  EXPECT_EQ(ads->loads().size(), 1u);
}

TEST_F(DesktopAdServiceTest, ARewardedVideoRewardsThenCloses) {
  auto& video = ads->rewardedVideo();
  std::vector<std::string> events;
  video.OnAdRewarded.Add(this, [&](const platform::Reward& r) { events.push_back("reward " + r.type); });
  video.OnAdClosed.Add(this, [&] { events.push_back("closed"); });
  video.LoadAd({}, "rewarded-unit");
  Run(1.1f);
  ASSERT_TRUE(video.IsLoaded());
  video.Show();
  Run(3.1f);
  EXPECT_EQ(events, (std::vector<std::string>{"reward coins", "closed"}));
  EXPECT_EQ(ads->loads().back().adUnitId, "rewarded-unit");
}

TEST_F(DesktopAdServiceTest, ABannerShowsOnlyOnceLoadedAndHides) {
  auto banner = ads->CreateBanner("b", platform::AdSize::FullWidthAdaptive(), platform::AdPosition::Bottom);
  banner->LoadAd({});
  banner->Show();
  EXPECT_FALSE(banner->isShown());
  Run(1.1f);
  EXPECT_TRUE(banner->isShown());
  EXPECT_NE(app.Find("AdBanner"), nullptr);
  banner->Hide();
  Run(0.1f);
  EXPECT_FALSE(banner->isShown());
  EXPECT_EQ(app.Find("AdBanner"), nullptr);
}

}  // namespace
