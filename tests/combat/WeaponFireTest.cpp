// Weapon fire on the own player's client: the fire-rate clock in slow frames, spread and the exact
// shots, reload arithmetic and its cancelling, penetration through walls and the knife's reach.
#include <cmath>

#include "engine/physics/Physics.hpp"
#include "support/PlayerWorld.hpp"

namespace {

using content::FixtureMap;
using engine::Vector3;
using playertest::PlayerWorld;

constexpr int kAk47 = 5, kM4a1 = 6, kSg552 = 7;

struct Shooter {
  PlayerWorld w;
  matchtest::Client* a = nullptr;
  PlayerNetwork* pn = nullptr;
  PlayerWeapons* pw = nullptr;

  explicit Shooter(Vector3 at = {-20, 0, 0}) {
    a = &w.JoinFixture("Ace", {wire::mode::TDM, 600});
    w.ChooseTeam(*a, 1);
    pn = w.Spawn(*a, at);
    pw = pn->playerWeapons;
    w.Run(1.0f);
  }
  // Buys and draws primary `index`, adjusting its entry before the first draw.
  FPSWeapon* DrawPrimary(int index, const std::function<void(WeaponSet&)>& adjust = {}) {
    engine::App::Scope s(*a->app);
    WeaponSet& e = *pw->primaryWeapons[index];
    if (adjust) adjust(e);
    pw->selectedPrimary = index;
    pw->GetWeaponToSelect(1);
    a->gs().input.switchWeaponIndex = pw->previousWeaponIndex = 1;
    w.Run(e.timeToDeploy + 0.1f);
    return pw->currentSelectedWeapon;
  }
  int Shots() const { return pw->currentSelectedWeapon->shotsFired; }
};

TEST(FireRate, TenFramesASecondFireTwoShotsOfAFastWeaponInMostFrames) {
  Shooter s;
  FPSWeapon* ak = s.DrawPrimary(kAk47, [](WeaponSet& e) {
    e.fireRate = 0.05f;
    e.bulletsPerClip = 100;
  });
  ASSERT_EQ(ak->weaponName, "AK47");
  s.a->gs().input.mobileFiring = true;
  int twos = 0, frames = 0, before = s.Shots();
  for (int i = 0; i < 20; ++i) {
    s.w.Step(0.1f);
    const int fired = s.Shots() - before;
    before = s.Shots();
    EXPECT_GE(fired, 1);
    EXPECT_LE(fired, 3);
    twos += fired == 2 ? 1 : 0;
    ++frames;
  }
  EXPECT_GE(twos, frames * 3 / 4);
  EXPECT_TRUE(s.pw->isFiring);
  // Released for a while, pressed again: a shot at once.
  s.a->gs().input.mobileFiring = false;
  s.w.Step(0.1f);
  EXPECT_FALSE(s.pw->isFiring);
  s.w.Run(1);
  before = s.Shots();
  s.a->gs().input.mobileFiring = true;
  s.w.Step(0.1f);
  EXPECT_GE(s.Shots() - before, 1);
}

// Every impact of a shot, and how far it lay from the camera's line at that moment.
struct ImpactLog {
  std::vector<float> offLine;
};

void RecordImpacts(matchtest::Client& c, PlayerNetwork& pn, ImpactLog& log) {
  engine::App::Scope s(*c.app);
  engine::Transform* cam = pn.playerWeapons->playerCamera;
  c.app->templates.Register("TestImpact", [&log, cam](engine::GameObject& o) {
    const Vector3 p = o.transform().position(), origin = cam->position(), f = cam->forward();
    const Vector3 rel = p - origin;
    log.offLine.push_back((rel - f * Vector3::Dot(rel, f)).magnitude());
  });
  pn.playerWeapons->concreteParticles = "TestImpact";
}

TEST(Spread, TheFirstShotOfABurstAndEveryScopedShotGoWhereTheCameraLooks) {
  Shooter s({FixtureMap::kWallLaneX, 0, 0});
  ImpactLog log;
  RecordImpacts(*s.a, *s.pn, log);
  s.DrawPrimary(kSg552);

  s.w.HoldFire(*s.a, 0.6f);
  ASSERT_GE(log.offLine.size(), 5u);
  EXPECT_LT(log.offLine[0], 1e-3f);
  float worst = 0;
  for (size_t i = 1; i < log.offLine.size(); ++i) worst = std::max(worst, log.offLine[i]);
  EXPECT_GT(worst, 0.01f);  // the burst spreads

  // Aimed through the scope: no shot spreads, not even in a long burst.
  s.w.Run(3);
  s.a->gs().input.mobileAiming = true;
  s.w.Run(0.5f);
  ASSERT_TRUE(s.pw->isAimed);
  EXPECT_EQ(s.a->gs().currentFOV, s.pw->primaryWeapons[kSg552]->aimFOV);
  log.offLine.clear();
  s.w.HoldFire(*s.a, 1.0f);
  ASSERT_GE(log.offLine.size(), 8u);
  for (float off : log.offLine) EXPECT_LT(off, 1e-3f);
}

TEST(Reload, MagazineArithmeticAndAutomaticReloadAfterTheLastRound) {
  {
    Shooter s;
    FPSWeapon* ak = s.DrawPrimary(kAk47, [](WeaponSet& e) { e.reserveBullets = 4; });
    s.a->gs().input.mobileFiring = true;
    ASSERT_TRUE(s.w.StepUntil([&] { return ak->bulletsLeft() <= 20; }, 5));
    s.a->gs().input.mobileFiring = false;
    s.w.Step();
    ASSERT_EQ(ak->bulletsLeft(), 20);
    s.a->gs().input.mobileReloading = true;
    s.w.Step();
    EXPECT_TRUE(ak->isReloading);
    ASSERT_TRUE(s.w.StepUntil([&] { return !ak->isReloading; }, 4));
    EXPECT_EQ(ak->bulletsLeft(), 24);
    EXPECT_EQ(ak->reserveBulletsLeft(), 0);
    EXPECT_EQ(ak->wSettings->bulletsPerClip, 24);  // the HUD's mirror
    EXPECT_EQ(ak->wSettings->reserveBullets, 0);
    // Nothing left to load: a request does nothing.
    s.a->gs().input.mobileReloading = true;
    s.w.Step();
    EXPECT_FALSE(ak->isReloading);
  }
  {
    Shooter s;
    FPSWeapon* m4 = s.DrawPrimary(kM4a1, [](WeaponSet& e) { e.reserveBullets = 12; });
    s.a->gs().input.mobileFiring = true;
    ASSERT_TRUE(s.w.StepUntil([&] { return m4->bulletsLeft() == 0; }, 5));
    s.a->gs().input.mobileFiring = false;
    s.w.Step();
    EXPECT_TRUE(m4->isReloading);  // started by the last round
    ASSERT_TRUE(s.w.StepUntil([&] { return !m4->isReloading; }, 5));
    EXPECT_EQ(m4->bulletsLeft(), 12);
    EXPECT_EQ(m4->reserveBulletsLeft(), 0);
  }
}

TEST(Reload, TheShotgunLoadsShellByShellAndCanFireMeanwhile) {
  Shooter s;
  ImpactLog log;
  RecordImpacts(*s.a, *s.pn, log);
  FPSWeapon* m3 = s.DrawPrimary(9);
  ASSERT_EQ(m3->weaponName, "M3");
  s.w.HoldFire(*s.a, 2.0f);  // 0.88 s apart: three shots
  ASSERT_EQ(m3->bulletsLeft(), 5);
  EXPECT_EQ(log.offLine.size(), 3u * 7u * 2u);  // seven pellets a shot, each through the wall once
  const int reserve = m3->reserveBulletsLeft();
  s.a->gs().input.mobileReloading = true;
  s.w.Step();
  EXPECT_TRUE(m3->ShotGunReload);
  EXPECT_FALSE(m3->isReloading);  // a shell reload does not block the trigger
  s.w.Run(0.5f + 0.75f + 0.1f);
  EXPECT_EQ(m3->bulletsLeft(), 6);
  EXPECT_EQ(m3->reserveBulletsLeft(), reserve - 1);
  ASSERT_TRUE(s.w.StepUntil([&] { return !m3->ShotGunReload; }, 5));
  EXPECT_EQ(m3->bulletsLeft(), 8);
  EXPECT_EQ(m3->reserveBulletsLeft(), reserve - 3);
}

TEST(Reload, SwitchingWeaponsCancelsItAndKeepsTheCounts) {
  Shooter s;
  FPSWeapon* m4 = s.DrawPrimary(kM4a1);
  s.a->gs().input.mobileFiring = true;
  ASSERT_TRUE(s.w.StepUntil([&] { return m4->bulletsLeft() <= 25; }, 5));
  s.a->gs().input.mobileFiring = false;
  s.w.Step();
  const int magazine = m4->bulletsLeft(), reserve = m4->reserveBulletsLeft();
  s.a->gs().input.mobileReloading = true;
  s.w.Run(1);
  ASSERT_TRUE(m4->isReloading);
  s.a->gs().input.switchWeaponIndex = 2;  // the pistol
  s.w.Run(0.2f);
  EXPECT_NE(s.pw->currentSelectedWeapon, m4);
  s.w.Run(4);
  s.a->gs().input.switchWeaponIndex = 1;
  s.w.Run(0.2f);
  ASSERT_EQ(s.pw->currentSelectedWeapon, m4);
  EXPECT_FALSE(m4->isReloading);
  EXPECT_EQ(m4->bulletsLeft(), magazine);
  EXPECT_EQ(m4->reserveBulletsLeft(), reserve);
}

// A target player and a shooter with his pistol drawn, on Bob's client both.
struct Range {
  PlayerWorld w;
  matchtest::Client *a, *b;
  PlayerNetwork *target, *shooter;
  Range() {
    a = &w.JoinFixture("Ace", {wire::mode::TDM, 600});
    b = &w.JoinFixture("Bob", {wire::mode::TDM, 600});
    w.ChooseTeam(*a, 1);
    w.ChooseTeam(*b, 2);
    target = w.Spawn(*a, {60, 0, 60});
    shooter = w.Spawn(*b, {60, 0, 50});
    w.Run(PlayerNetwork::kShieldSeconds + 0.5f);  // the target's hit areas are on for Bob now
  }
  // Puts both where they should be and lets Bob's copy of the target catch up.
  void Place(Vector3 targetAt, Vector3 shooterAt) {
    {
      engine::App::Scope s(*a->app);
      target->transform().SetPositionAndRotation(targetAt, engine::Quaternion::Euler(0, 180, 0));
    }
    {
      engine::App::Scope s(*b->app);
      shooter->transform().SetPositionAndRotation(shooterAt, engine::Quaternion::identity());
    }
    w.Run(2.5f);  // the copy stands still and the spread has decayed
  }
  int TargetHP() { return w.HP(*a, *a); }
};

TEST(Penetration, OneThinWallIsShotThroughMetalAndASecondWallAreNot) {
  Range r;
  // Behind the metal wall.
  r.Place({FixtureMap::kMetalLaneX, 0, FixtureMap::kMetalWallZ + 2}, {FixtureMap::kMetalLaneX, 0, 0});
  r.w.HoldFire(*r.b, 0.05f);
  r.w.Run(0.3f);
  EXPECT_EQ(r.TargetHP(), 100);
  // Behind the thin wall and the wall behind it.
  r.Place({FixtureMap::kThinLaneX, 0, FixtureMap::kBackWallZ + 2}, {FixtureMap::kThinLaneX, 0, 0});
  r.w.HoldFire(*r.b, 0.05f);
  r.w.Run(0.3f);
  EXPECT_EQ(r.TargetHP(), 100);
  // Behind the thin wall only: the head shot goes through and kills.
  r.Place({FixtureMap::kThinLaneX, 0, (FixtureMap::kThinWallZ + FixtureMap::kBackWallZ) / 2},
          {FixtureMap::kThinLaneX, 0, 0});
  r.w.HoldFire(*r.b, 0.05f);
  r.w.Run(0.3f);
  EXPECT_LE(r.TargetHP(), 0);
}

TEST(Knife, ReachesThreeUnits) {
  Range r;
  r.b->gs().input.switchWeaponIndex = 2;  // no primary: slot 2 is the knife
  r.w.Run(1);
  ASSERT_EQ(r.shooter->playerWeapons->currentSelectedWeapon->weaponName, "KNIFE");
  const int head = r.shooter->playerWeapons->specialWeapons[0]->headDamage;
  r.Place({60, 0, 53.5f}, {60, 0, 50});  // the head's near face 3.35 away
  r.b->gs().input.mobileFiring = true;
  r.w.Run(0.5f);
  EXPECT_FALSE(r.b->gs().input.mobileFiring);  // one stab per press
  EXPECT_EQ(r.TargetHP(), 100);
  r.Place({60, 0, 52.5f}, {60, 0, 50});
  r.b->gs().input.mobileFiring = true;
  r.w.Run(0.5f);
  EXPECT_EQ(r.TargetHP(), 100 - head);
}

}  // namespace
