// Grenades and flashbangs on the fixture map: the friendly-fire rule, the flash's view and wall
// tests, the white-out that a second flash does not restart, and the pickup spot's refill.
#include <gtest/gtest.h>

#include "combat/FlashBang.hpp"
#include "combat/FlashbangEffectScript.hpp"
#include "combat/Grenade.hpp"
#include "combat/GrenadeOpen.hpp"
#include "combat/GrenadeSpot.hpp"
#include "combat/PlayerWeapons.hpp"
#include "content/FixtureMap.hpp"
#include "engine/App.hpp"
#include "engine/ui/CanvasGroup.hpp"
#include "match/GameSettings.hpp"
#include "match/RoomController.hpp"
#include "player/PlayerNetwork.hpp"
#include "support/QuietConfig.hpp"

namespace {

using content::FixtureMap;
using engine::Vector3;

// Checks what grenades and flashbangs do to a player, from the friendly-fire rule to a spot that
// hands out grenades. The friendly-fire and blinding rules are static functions called with plain
// values, the second against the walls of the fixture map. The white-out and the spot are
// components whose state changes only as frames are stepped, so those tests set a field, step, and
// read the result. Time is counted in steps of 0.02 seconds, 50 to the second.
TEST(GrenadeFriendlyFire, TeamModesSpareTheThrowersTeamFfaHurtsEverybody) {
  struct {
    const char* name;
    const char* mode;
    int team;
    bool hurts;
  } rows[] = {{"Grenade1(Clone)", "TDM", 1, false},    {"Grenade1(Clone)", "TDM", 2, true},
              {"Grenade2(Clone)", "NORMAL", 2, false}, {"Grenade2(Clone)", "NORMAL", 1, true},
              {"Grenade1(Clone)", "FFA", 1, true},     {"Grenade0(Clone)", "TDM", 1, true}};
  // The thrower's team is the digit in the grenade's name, the third column the victim's. In the
  // team modes equal numbers spare him; "Grenade0" matches neither team and hurts, and FFA ignores
  // the digit.
  for (const auto& r : rows)
    EXPECT_EQ(Grenade::Hurts(r.name, r.mode, wire::ToTeam(r.team)), r.hurts) << r.name << " " << r.mode;
}

// The scope is declared after the app it refers to, so it is built later and destroyed first; the
// two must keep this order.
struct FixtureWorld : ::testing::Test {
  engine::App app{testing_support::QuietConfig(1, "grenades")};
  engine::App::Scope scope{app};
  void SetUp() override {
    FixtureMap::Build(app.scenes.activeScene());
    app.Step(0.02f);
  }
};

TEST_F(FixtureWorld, AFlashBlindsOnlyWhenInViewAndNotBehindAWall) {
  const Vector3 eye{0, 1.7f, -20};
  const Vector3 ahead = engine::Vector3::forward();
  // In front, 5 units away: blinded.
  EXPECT_TRUE(FlashBang::Blinds(eye + Vector3(0, -1.2f, 5), eye, ahead));
  // Behind him, and just past the 110 degrees of his view: not; just inside it: yes.
  EXPECT_FALSE(FlashBang::Blinds(eye + Vector3(0, -1.2f, -5), eye, ahead));
  // A point 5 units from the eye, turned by the given angle from straight ahead. At 105 degrees it
  // is (4.83, 0, -1.29) from the eye, slightly behind him and still in view, so the limit of 110
  // counts to each side.
  auto at = [&](float degrees) {
    const float a = degrees * engine::Mathf::Deg2Rad;
    return eye + Vector3(5 * std::sin(a), 0, 5 * std::cos(a));
  };
  EXPECT_FALSE(FlashBang::Blinds(at(112), eye, ahead));
  EXPECT_TRUE(FlashBang::Blinds(at(105), eye, ahead));
  // Behind the thin wall, all four sample lines blocked: not blinded, and "Blocked" is logged.
  const Vector3 player{FixtureMap::kThinLaneX, 1.7f, FixtureMap::kThinWallZ - 3};
  // Straight ahead of him and 4 units away, so the view test passes and only the wall can save
  // him.
  const Vector3 flash{FixtureMap::kThinLaneX, 1.0f, FixtureMap::kThinWallZ + 1};
  EXPECT_FALSE(FlashBang::Blinds(flash, player, ahead));
  // The whole log of the test is counted, so a blocked line from one of the earlier calls would
  // spoil the number too.
  int blocked = 0;
  for (const auto& line : app.log.lines()) blocked += line.text == "Blocked";
  EXPECT_EQ(blocked, 4);
}

TEST_F(FixtureWorld, ASecondFlashWithinTenSecondsDoesNotRestartTheWhiteOut) {
  // Nothing below hands this overlay to the effect, yet its alpha must follow; keep the object's
  // name and its CanvasGroup.
  auto& overlay = app.CreateObject("FlashBang").AddComponent<engine::ui::CanvasGroup>();
  auto& me = app.CreateObject("Me");
  auto& effect = me.AddComponent<FlashbangEffectScript>();
  app.Step(0.02f);
  effect.isBlinded = true;
  app.Step(0.02f);
  EXPECT_TRUE(effect.routineStarted);
  EXPECT_FLOAT_EQ(effect.imageAlphaValue, 1);
  for (int i = 0; i < 150; ++i) app.Step(0.02f);  // 3 s: fading
  const float fading = effect.imageAlphaValue;
  // The fade takes 0.15 a second: 0.55 is left after 3 seconds, and nothing after about 6.7, well
  // before the 10 seconds are over.
  EXPECT_NEAR(fading, 1 - 3 * 0.15f, 0.02f);
  EXPECT_NEAR(overlay.alpha, fading, 0.01f);
  effect.isBlinded = true;  // a second flash reaches him
  app.Step(0.02f);
  EXPECT_LT(effect.imageAlphaValue, fading);      // no restart
  // 360 steps are 7.2 seconds, about 10.2 since the first flash but only 7.2 since the second. Had
  // the second restarted the routine, it would still be running.
  for (int i = 0; i < 360; ++i) app.Step(0.02f);  // past the 10 s of the first
  EXPECT_FALSE(effect.routineStarted);
  EXPECT_FLOAT_EQ(effect.imageAlphaValue, 0);
  effect.isBlinded = true;
  app.Step(0.02f);
  EXPECT_FLOAT_EQ(effect.imageAlphaValue, 1);  // a new one may start now
}

TEST_F(FixtureWorld, ASpotKeepsItsGrenadeFromAnOwnerAndRefillsAfter120Seconds) {
  engine::GameObject& rcObject = app.CreateObject("RoomController");
  auto& rc = rcObject.AddComponent<RoomController>();
  // Disabled before the first frame, so it only holds the player and the spot's flag for this test
  // and does not run a round.
  rc.SetEnabled(false);
  auto& me = app.CreateObject("Me");
  auto& pn = me.AddComponent<PlayerNetwork>();
  auto& weapons = me.AddComponent<PlayerWeapons>();
  app.Step(0.02f);
  pn.playerWeapons = &weapons;
  rc.ourPlayer = engine::Ref<PlayerNetwork>(&pn);
  weapons.Grenade = {std::make_shared<WeaponSet>(), std::make_shared<WeaponSet>()};
  // Emptied, so that the single round found after the pick-up must have come from the spot.
  weapons.Grenade[1]->bulletsPerClip = 0;
  me.transform().SetPosition({10, 0, 10});

  engine::GameObject& spotObject = app.CreateObject("Hegrenade1");
  spotObject.transform().SetPosition({10, 0, 11});
  auto& open = spotObject.AddComponent<GrenadeOpen>();
  auto& spot = spotObject.AddComponent<GrenadeSpot>();
  engine::GameObject& shown = app.CreateObject("SpotGrenade");
  spot.sgr = &shown;
  spot.rc = &rc;
  open.GrenadeDownMe = &shown;

  // He stands 1 unit from the spot and counts as inside, but owning a grenade keeps him from
  // taking this one.
  weapons.selectedGrenade = 1;  // he owns one already
  app.Step(0.02f);
  EXPECT_TRUE(spot.isInside);
  EXPECT_TRUE(rc.eneteredGrenadeSpot);
  EXPECT_TRUE(open.upGrenade);

  // Now he has none, and a single frame is enough for the spot to give him its grenade and hide
  // the one on show.
  weapons.selectedGrenade = 0;
  app.Step(0.02f);
  EXPECT_EQ(weapons.selectedGrenade, 1);
  EXPECT_EQ(weapons.Grenade[1]->bulletsPerClip, 1);
  EXPECT_FALSE(open.upGrenade);
  EXPECT_FALSE(shown.activeSelf());

  // 119 seconds and then 2 more put the refill between 119 and 121. He has not moved, but he owns
  // a grenade again, so the new one stays on show instead of being taken at once.
  for (int i = 0; i < 119 * 50; ++i) app.Step(0.02f);
  EXPECT_FALSE(open.upGrenade);
  for (int i = 0; i < 2 * 50; ++i) app.Step(0.02f);
  EXPECT_TRUE(open.upGrenade);
  EXPECT_TRUE(shown.activeSelf());
}

}  // namespace
