// The inventory's slot cycle, the open menu, and the grenade throw with the draw that follows.
#include "support/PlayerWorld.hpp"

namespace {

using playertest::PlayerWorld;

struct Armed {
  PlayerWorld w;
  matchtest::Client* a = nullptr;
  PlayerWeapons* pw = nullptr;
  Armed() {
    a = &w.JoinFixture("Ace", {wire::mode::TDM, 600});
    w.ChooseTeam(*a, 1);
    pw = w.Spawn(*a, {0, 0, 0})->playerWeapons;
    w.Run(1);
  }
  std::string Held() const { return pw->currentSelectedWeapon ? pw->currentSelectedWeapon->weaponName : ""; }
};

TEST(PlayerWeapons, SlotsCycleWithAndWithoutAPrimary) {
  Armed t;
  EXPECT_EQ(t.Held(), "USP-45");  // slot 1 without a primary is the secondary
  EXPECT_EQ(t.pw->globalWeaponIndex, 16);
  struct Step {
    int press;
    const char* held;
  };
  // Without a primary, 3 wraps to 1.
  for (const Step s : {Step{2, "KNIFE"}, Step{3, "USP-45"}}) {
    t.a->gs().input.switchWeaponIndex = s.press;
    t.w.Step();
    EXPECT_EQ(t.Held(), s.held) << s.press;
  }
  EXPECT_EQ(t.a->gs().input.switchWeaponIndex, 1);
  t.pw->selectedPrimary = 5;
  for (const Step s : {Step{2, "USP-45"}, Step{3, "KNIFE"}, Step{4, "AK47"}}) {
    t.a->gs().input.switchWeaponIndex = s.press;
    t.w.Step();
    EXPECT_EQ(t.Held(), s.held) << s.press;
  }
  EXPECT_EQ(t.pw->globalWeaponIndex, 5);
  // Choosing the weapon already held does not draw it again.
  FPSWeapon* ak = t.pw->currentSelectedWeapon;
  t.w.Run(1.5f);
  ASSERT_TRUE(ak->doneTaking);
  t.pw->GetWeaponToSelect(1);
  EXPECT_TRUE(ak->doneTaking);
}

TEST(PlayerWeapons, AnOpenMenuStopsEveryWeaponAction) {
  Armed t;
  FPSWeapon* usp = t.pw->currentSelectedWeapon;
  t.a->rc()->showScoreBoard = true;
  t.a->gs().input.mobileFiring = true;
  t.w.Run(0.5f);
  EXPECT_EQ(usp->shotsFired, 0);
  EXPECT_FALSE(t.pw->isFiring);
  t.a->rc()->showScoreBoard = false;
  t.w.Run(0.1f);
  EXPECT_GT(usp->shotsFired, 0);
}

TEST(PlayerWeapons, AThrownGrenadeIsGoneAndTheGunComesBack) {
  Armed t;
  t.pw->selectedGrenade = PlayerWeapons::kOwnedGrenade;
  t.w.Step();
  EXPECT_EQ(t.pw->Grenade[1]->bulletsPerClip, 1);
  {
    engine::App::Scope s(*t.a->app);
    t.pw->SwitchWeaponGrenade();
  }
  EXPECT_EQ(t.Held(), "GRENADE");
  t.w.Run(1);
  t.a->gs().input.mobileFiring = true;  // press: ready
  t.w.Step();
  EXPECT_FALSE(t.a->gs().input.mobileFiring);
  t.a->gs().input.grenadeShoot = true;  // release: throw
  t.w.Step();
  EXPECT_EQ(t.pw->selectedGrenade, 0);
  EXPECT_EQ(t.pw->Grenade[1]->bulletsPerClip, 0);
  EXPECT_FALSE(t.a->gs().input.grenadeShoot);
  t.w.Run(0.7f);
  EXPECT_EQ(t.Held(), "GRENADE");
  t.w.Run(0.1f);
  EXPECT_EQ(t.Held(), "USP-45");  // no primary owned: the secondary
}

// A switch that lands while the first-person view is hidden (the carrier's delayed switch to the
// bomb after his death) draws without a take-in and logs nothing.
TEST(PlayerWeapons, ADrawWhileTheViewIsHiddenLogsNoError) {
  Armed t;
  PlayerNetwork* me = t.w.CopyOf(*t.a, *t.a);
  ASSERT_NE(me->firstPersonView, nullptr);
  {
    engine::App::Scope s(*t.a->app);
    me->firstPersonView->SetActive(false);
    t.pw->selectedC4 = 0;
    t.pw->SwitchWeaponC4();
  }
  t.w.Run(0.1f);
  ASSERT_NE(t.pw->currentSelectedWeapon, nullptr);
  EXPECT_EQ(t.pw->currentSelectedWeapon->wSettings->fireType, FireType::C4);
  for (const auto& line : t.a->app->log.lines()) EXPECT_NE(line.level, engine::LogLevel::Error) << line.text;
}

}  // namespace
