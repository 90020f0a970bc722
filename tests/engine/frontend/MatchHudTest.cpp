// A spawned player's match HUD in the real window under Xvfb at 1000 x 562: pixels sampled where
// the HUD places the stick, the fire button, the health and cash panels and the crosshair show
// those elements' colours. The frame also goes to docs/screenshots/match-hud.png's build copy.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "Screenshot.hpp"
#include "content/UiKit.hpp"
#include "engine/frontend/Frontend.hpp"
#include "engine/gui/GuiRecorder.hpp"
#include "engine/ui/Image.hpp"
#include "hud/RoomUI.hpp"
#include "hud/Scoreboard.hpp"
#include "match/GameSettings.hpp"
#include "match/RoomController.hpp"
#include "support/PlayerWorld.hpp"

namespace fs = std::filesystem;
using engine::Color;
using window_test::Distance;

namespace {

constexpr int kWidth = 1000, kHeight = 562;

struct Frame {
  const std::vector<unsigned char>& rgba;
  // (x, y) in screen pixels from the bottom-left, as the HUD places things.
  Color At(float x, float y) const {
    const int px = static_cast<int>(x), py = kHeight - 1 - static_cast<int>(y);
    const size_t i = (static_cast<size_t>(py) * kWidth + static_cast<size_t>(px)) * 4;
    return {rgba[i] / 255.0f, rgba[i + 1] / 255.0f, rgba[i + 2] / 255.0f, 1};
  }
};

// One player of a "TDM" room spawned on the fixture map, his App drawing into a real window that
// keeps its frames; the shared GUI styles set as the menu scene sets them before a match.
struct WindowMatch {
  playertest::PlayerWorld w;
  engine::frontend::Frontend* frontend = nullptr;
  matchtest::Client* me = nullptr;

  WindowMatch() {
    w.setUpApp = [this](engine::App& app) {
      engine::frontend::FrontendConfig fc;
      fc.window.width = kWidth;
      fc.window.height = kHeight;
      frontend = &app.AddService<engine::frontend::Frontend>(app, fc);
      frontend->SetKeepFrames(true);
    };
    me = &w.JoinFixture("Ace", {wire::mode::TDM, 600});
    {
      engine::App::Scope s(*me->app);
      me->app->BeginBuild();  // as a scene builds: Awake once the object is whole
      content::kit::AddGuiStyles(me->app->scenes.activeScene());
      me->app->EndBuild();
    }
    w.ChooseTeam(*me, 1);
    w.Spawn(*me, {-30, 0, -30});
    w.Run(1);
  }
};

TEST(MatchHud, TheSpawnedPlayersHudDrawsWhereItIsBuilt) {
  WindowMatch m;
  auto& w = m.w;
  auto& me = *m.me;
  engine::frontend::Frontend* frontend = m.frontend;
  ASSERT_NE(frontend, nullptr);
  RoomUI* ui = me.rc()->ru;
  ASSERT_NE(ui, nullptr);
  ASSERT_TRUE(ui->fireButton.icon->gameObject().activeInHierarchy());

  bool written = false;
  const fs::path shot = window_test::ShotDir() / "match-hud.png";
  fs::create_directories(shot.parent_path());
  {
    engine::App::Scope s(*me.app);
    frontend->RequestScreenshot(shot.string(), [&](bool ok) { written = ok; });
  }
  ASSERT_TRUE(w.StepUntil([&] { return written; }, 5));
  const Frame f{frontend->lastFrame()};
  ASSERT_EQ(f.rgba.size(), static_cast<size_t>(kWidth) * kHeight * 4);
  const GameSettings& gs = me.gs();

  // The crosshair's upper bar (bar 4, the team-coloured one) just above the centre.
  EXPECT_LT(Distance(f.At(500, 281 + 7), gs.buyColor), 0.08f);
  // The fire button's bullet icon, white, in the middle of the button at (655..765, 96..206).
  EXPECT_LT(Distance(f.At(710, 141), Color(1, 1, 1, 1)), 0.1f);
  // The health panel's red cross and the cash panel's green mark, at their left ends.
  EXPECT_LT(Distance(f.At(35.4f, 29.2f), Color(0.95f, 0.3f, 0.3f, 1)), 0.1f);
  EXPECT_LT(Distance(f.At(215.4f, 29.2f), Color(0.45f, 0.9f, 0.35f, 1)), 0.1f);
  // The stick's knob centred on (153.75, 167.5): a light grey disc over the darker ring.
  const Color knob = f.At(153.75f, 167.5f), ring = f.At(153.75f - 80, 167.5f);
  EXPECT_GT(knob.r, 0.6f);
  EXPECT_LT(std::fabs(knob.r - knob.b), 0.12f);
  EXPECT_GT(knob.r, ring.r + 0.15f);
}

// The scoreboard, the buy menu and a kill-feed line drawn over the same match, each where the GUI
// pass placed it: inside its rectangle the frame differs from the plain HUD frame, just outside it does not.
TEST(MatchHud, ScoreboardBuyMenuAndKillFeedDrawWhereTheGuiPlacesThem) {
  WindowMatch m;
  auto& w = m.w;
  auto& me = *m.me;
  engine::frontend::Frontend* frontend = m.frontend;
  RoomController& rc = *me.rc();
  auto gui = [&] {
    engine::App::Scope s(*me.app);
    return engine::gui::GuiRecorder::Install(*me.app);
  }();
  const fs::path dir = window_test::ShotDir();
  auto shoot = [&](const char* name) {
    bool written = false;
    {
      engine::App::Scope s(*me.app);
      frontend->RequestScreenshot((dir / name).string(), [&](bool ok) { written = ok; });
    }
    EXPECT_TRUE(w.StepUntil([&] { return written; }, 5)) << name;
    return frontend->lastFrame();
  };
  // GUI rectangles are from the top-left; the frame's rows too.
  auto pixel = [](const std::vector<unsigned char>& rgba, float x, float y) {
    const size_t i = (static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4;
    return Color(rgba[i] / 255.0f, rgba[i + 1] / 255.0f, rgba[i + 2] / 255.0f, 1);
  };
  auto drawnIn = [&](const std::vector<unsigned char>& with, const std::vector<unsigned char>& without,
                     const engine::Rect& r, const char* what) {
    EXPECT_GT(Distance(pixel(with, r.x + 4, r.yMax() - 4), pixel(without, r.x + 4, r.yMax() - 4)), 0.05f)
        << what << " inside";
    EXPECT_LT(Distance(pixel(with, r.x - 4, r.yMax() - 4), pixel(without, r.x - 4, r.yMax() - 4)), 0.02f)
        << what << " outside";
  };
  w.Run(0.2f);
  const std::vector<unsigned char> plain = shoot("match-plain.png");

  rc.sb->ShowFirst = 1;
  rc.showScoreBoard = true;
  w.Run(0.2f);
  const std::vector<unsigned char> board = shoot("scoreboard.png");
  const auto* boardWindow = gui->Find(engine::gui::DrawKind::Window);
  ASSERT_NE(boardWindow, nullptr);
  EXPECT_EQ(boardWindow->rect, engine::Rect(500 - 425, 281 - 250, 850, 500));
  drawnIn(board, plain, boardWindow->rect, "scoreboard");

  rc.showScoreBoard = false;
  rc.showBuyMenu = true;
  w.Run(0.2f);
  const std::vector<unsigned char> buy = shoot("buy-menu.png");
  const auto* buyWindow = gui->Find(engine::gui::DrawKind::Window);
  ASSERT_NE(buyWindow, nullptr);
  EXPECT_EQ(buyWindow->rect, engine::Rect(500 - 220, 281 - 210, 440, 420));
  drawnIn(buy, plain, buyWindow->rect, "buy menu");

  rc.showBuyMenu = false;
  {
    engine::App::Scope s(*me.app);
    rc.PostActivityRemoteWeapons(" Ace ", std::string(15, ' ') + "[AK47]Hd", " Bob ", 1, 2);
  }
  w.Run(0.2f);
  const std::vector<unsigned char> feed = shoot("kill-feed.png");
  // The weapon icon and the headshot icon of the first feed row, where the feed places them.
  const auto textures = gui->All(engine::gui::DrawKind::Texture);
  const engine::gui::DrawCommand* weapon = nullptr;
  for (const auto* t : textures)
    if (t->rect.width == 56 && t->rect.height == 28) weapon = t;
  ASSERT_NE(weapon, nullptr);
  EXPECT_FLOAT_EQ(weapon->rect.y, 45.5f);
  EXPECT_FLOAT_EQ(weapon->rect.x, kWidth - 10.5f * 5 - 107);  // " Bob " is 5 characters; a headshot row
  // The icon shows over the row's half-clear box, which starts 10 px a character left of the names.
  const float y = weapon->rect.center().y;
  EXPECT_GT(Distance(pixel(feed, weapon->rect.center().x, y), pixel(plain, weapon->rect.center().x, y)), 0.05f);
  const float boxLeft = kWidth - 10 * (5 + 5) - 120;
  EXPECT_GT(Distance(pixel(feed, boxLeft + 4, y), pixel(plain, boxLeft + 4, y)), 0.02f) << "row box";
  EXPECT_LT(Distance(pixel(feed, boxLeft - 4, y), pixel(plain, boxLeft - 4, y)), 0.02f) << "left of the row";
}

}  // namespace
