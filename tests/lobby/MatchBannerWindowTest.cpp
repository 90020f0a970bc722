// The menu's banner advert and the match HUD in the real window under Xvfb, against the real
// vantrell-rooms: the banner shows over the menu, no banner strip lies on any of the HUD's buttons
// in the match (the strip at the bottom right covered the lower ones), the room's interstitial
// shows, and the banner is back once the player has left the room. The match frame goes to the
// build folder's window-shots (docs/screenshots/match-without-banner.png).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <utility>
#include <vector>

#include "ads/ReklamScript.hpp"
#include "engine/GameObject.hpp"
#include "engine/frontend/Frontend.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "hud/RoomUI.hpp"
#include "hud/Scoreboard.hpp"
#include "lobby/ConnectMenu.hpp"
#include "match/RoomController.hpp"
#include "platform/ads/DesktopAdService.hpp"
#include "player/PlayerNetwork.hpp"
#include "support/GameWorld.hpp"

namespace {

constexpr int kWidth = 1000, kHeight = 562;

// Where this run's PNGs go (kept for the docs).
std::filesystem::path ShotDir() {
  const char* bin = std::getenv("VANTRELL_BINARY_DIR");
  std::filesystem::path d = std::filesystem::path(bin ? bin : ".") / "window-shots";
  std::filesystem::create_directories(d);
  return d;
}

bool Overlap(const engine::Rect& a, const engine::Rect& b) {
  return a.x < b.xMax() && b.x < a.xMax() && a.y < b.yMax() && b.y < a.yMax();
}

struct BannerClient {
  gametest::Rooms rooms;
  std::unique_ptr<gametest::Client> c;
  engine::frontend::Frontend* frontend = nullptr;
  platform::DesktopAdService* ads = nullptr;

  BannerClient() {
    gametest::ClientOptions o;
    o.roomsPort = rooms.port;
    c = gametest::MakeClient(o);
    engine::App::Scope scope(*c->app);
    engine::frontend::FrontendConfig fc;
    fc.window.width = kWidth;
    fc.window.height = kHeight;
    frontend = &c->app->AddService<engine::frontend::Frontend>(*c->app, fc);
    frontend->SetKeepFrames(true);
    platform::DesktopAdConfig ac;
    ac.loadDelaySeconds = 0.2;
    ac.showSeconds = 0.5;
    ads = &c->app->AddService<platform::DesktopAdService>(*c->app, ac);
  }
  engine::App& app() { return *c->app; }
  bool Until(const std::function<bool()>& done, double seconds = 30) {
    return gametest::StepUntil(
        *c,
        [&] {
          engine::App::Scope scope(app());
          return done();
        },
        seconds);
  }
  // The banner strips on the screen (pixels, origin bottom-left).
  std::vector<engine::Rect> Banners() {
    std::vector<engine::Rect> out;
    engine::App::Scope scope(app());
    if (engine::GameObject* root = app().Find("AdBanner"); root && root->activeInHierarchy())
      for (engine::Transform* child : root->transform().children())
        out.push_back(engine::ui::RectTransform::Of(child->gameObject()).screenRect());
    return out;
  }
};

TEST(MatchBanner, NoBannerLiesOnTheMatchHudAndTheMenuHasItBackAfterTheRoom) {
  BannerClient b;
  ASSERT_GT(b.rooms.port, 0);
  engine::App& app = b.app();
  ConnectMenu* menu = nullptr;
  {
    engine::App::Scope scope(app);
    app.scenes.LoadScene(1);
  }
  ASSERT_TRUE(b.Until([&] { return (menu = app.FindObjectOfType<ConnectMenu>()) != nullptr; }));
  {
    engine::App::Scope scope(app);
    Quorvel::ReklamScript::BannerGoster();  // as the launcher does when the menu shows
  }
  ASSERT_TRUE(b.Until([&] { return !b.Banners().empty(); }, 10)) << "the menu's banner";

  {
    engine::App::Scope scope(app);
    menu->ChangeName("Ace");
    menu->ChangeRoomName("BannerRoom");
    menu->OnCreate();
  }
  RoomController* rc = nullptr;
  ASSERT_TRUE(b.Until([&] {
    rc = app.FindObjectOfType<RoomController>();
    return rc && rc->doneSetup && rc->ru && rc->sb;
  })) << b.c->Log();
  // The room's interstitial, then the match.
  ASSERT_TRUE(b.Until([&] { return b.ads->shows() == 1 && !b.ads->showing(); }, 10));
  {
    engine::App::Scope scope(app);
    rc->sb->Choose(wire::Team::A);  // the first side taken in an empty room spawns after the countdown
  }
  ASSERT_TRUE(b.Until([&] { return rc->ourPlayer != nullptr; }, 15));
  gametest::StepFor({b.c.get()}, 0.5);

  RoomUI& ui = *rc->ru;
  const std::vector<std::pair<const char*, const RoomUI::ActionButton*>> buttons = {
      {"fire", &ui.fireButton},          {"reload", &ui.reloadButton},   {"aim", &ui.aimButton},
      {"jump", &ui.jumpButton},          {"crouch", &ui.crouchButton},   {"bomb", &ui.c4Button},
      {"defuse", &ui.DiffuseButton},     {"grenade", &ui.GrenadeButton}, {"flash", &ui.FlashButton},
      {"switch", &ui.switchWeaponButton}};
  {
    engine::App::Scope scope(app);
    for (const engine::Rect& banner : b.Banners())
      for (const auto& [name, button] : buttons) {
        ASSERT_NE(button->background, nullptr) << name;
        const engine::Rect r = engine::ui::RectTransform::Of(button->background->gameObject()).screenRect();
        EXPECT_FALSE(Overlap(banner, r)) << "the banner lies on the " << name << " button";
      }
  }
  EXPECT_TRUE(b.Banners().empty()) << "the menu's banner over the match";

  bool written = false;
  {
    engine::App::Scope scope(app);
    b.frontend->RequestScreenshot((ShotDir() / "match-without-banner.png").string(), [&](bool ok) { written = ok; });
  }
  ASSERT_TRUE(b.Until([&] { return written; }, 5));

  {
    engine::App::Scope scope(app);
    b.c->rooms->LeaveRoom();
  }
  ASSERT_TRUE(b.Until([&] { return app.FindObjectOfType<ConnectMenu>() != nullptr && !b.Banners().empty(); }, 15))
      << "the banner is back with the menu";
}

}  // namespace
