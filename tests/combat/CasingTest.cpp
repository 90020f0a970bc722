// Ejected shells: when a shot throws them out (0.1 s later, one per ejection point; a pair of
// pistols at once, from the firing gun's point, alternately), how they fly (thrown to the gun's right and
// up; the sawn-off shell's backward push), the clink when they land, and their despawn.
#include <algorithm>

#include "combat/CasingScript.hpp"
#include "content/CasingTemplates.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "support/PlayerWorld.hpp"

namespace {

using engine::Vector3;
using playertest::PlayerWorld;

struct Shooter {
  PlayerWorld w;
  matchtest::Client* a = nullptr;
  PlayerWeapons* pw = nullptr;
  explicit Shooter(int secondary = 0) {
    a = &w.JoinFixture("Ace", {wire::mode::TDM, 600});
    w.ChooseTeam(*a, 1);
    pw = w.Spawn(*a, {0, 0, 0})->playerWeapons;
    w.Run(0.5f);  // set up
    if (secondary != 0) {
      engine::App::Scope scope(*a->app);
      pw->selectedSecondary = secondary;
      pw->GetWeaponToSelect(1);
    }
    w.Run(1.5f);  // drawn
  }
  FPSWeapon* held() const { return pw->currentSelectedWeapon; }
  std::vector<CasingScript*> Casings() const {
    engine::App::Scope scope(*a->app);
    return a->app->FindObjectsOfType<CasingScript>();
  }
  // Pulls the trigger for one frame; returns when the shot went (its shot count rose).
  void Shoot() {
    const int before = held()->shotsFired;
    a->gs().input.mobileFiring = true;
    ASSERT_TRUE(w.StepUntil([&] { return held()->shotsFired > before; }));
    a->gs().input.mobileFiring = false;
  }
  Vector3 World(engine::Transform* t) const {
    engine::App::Scope scope(*a->app);
    return t->position();
  }
};

TEST(Casings, AShotEjectsOneShellATenthOfASecondLaterThatFliesOutRightAndGoesAfterItsDespawnTime) {
  Shooter s;
  ASSERT_EQ(s.held()->weaponName, "USP-45");
  ASSERT_EQ(s.held()->casingPrefab, content::kPistolCasingTemplate);
  ASSERT_EQ(s.held()->casingSpawnPoints.size(), 1u);
  s.Shoot();
  const double shotAt = s.a->app->time.timeExact;
  // Nothing yet within the wait, then exactly one shell.
  s.w.Run(0.06f);
  EXPECT_TRUE(s.Casings().empty());
  ASSERT_TRUE(s.w.StepUntil([&] { return !s.Casings().empty(); }, 1));
  EXPECT_NEAR(s.a->app->time.timeExact - shotAt, 0.1, PlayerWorld::kDt + 1e-6);
  ASSERT_EQ(s.Casings().size(), 1u);
  CasingScript* shell = s.Casings().front();
  EXPECT_FLOAT_EQ(shell->despawnTime, 2);
  const Vector3 port = s.World(s.held()->casingSpawnPoints.front());
  EXPECT_LT(Vector3::Distance(s.World(&shell->transform()), port), 0.05f);
  // Thrown out to the gun's right and up (the player faces +z, so right is +x).
  s.w.Run(0.1f);
  const Vector3 flown = s.World(&shell->transform()) - port;
  EXPECT_GT(flown.x, 0.1f);
  EXPECT_GT(flown.y, 0.02f);
  // It lands on the floor, clinks with one of its sounds, and goes 2 s after it was made.
  engine::AudioSource* voice = shell->audioSource;
  ASSERT_NE(voice, nullptr);
  ASSERT_TRUE(s.w.StepUntil([&] { return voice->clip != nullptr; }, 1.5f));
  EXPECT_NE(std::find(shell->casingSounds.begin(), shell->casingSounds.end(), voice->clip), shell->casingSounds.end());
  EXPECT_LT(s.World(&shell->transform()).y, 0.2f);
  s.w.Run(static_cast<float>(shotAt + 0.1 + 2 - s.a->app->time.timeExact) - 0.05f);
  EXPECT_EQ(s.Casings().size(), 1u);
  s.w.Run(0.1f);
  EXPECT_TRUE(s.Casings().empty());
}

TEST(Casings, APairOfPistolsEjectsFromTheFiringGunsPointShotByShot) {
  Shooter s(4);
  ASSERT_EQ(s.held()->weaponName, "ELITE");
  const auto& points = s.held()->casingSpawnPoints;
  ASSERT_EQ(points.size(), 2u);
  // The first shot fires the left gun (the second flash), whose shell leaves from point 0; the
  // next fires the right gun, point 1. Each shell comes with the flash (no wait), one a shot.
  for (size_t point : {0u, 1u}) {
    const size_t before = s.Casings().size();
    s.Shoot();
    const std::vector<CasingScript*> now = s.Casings();
    ASSERT_EQ(now.size(), before + 1) << point;
    const Vector3 at = s.World(points[point]);
    const bool near = std::any_of(now.begin(), now.end(), [&](CasingScript* c) {
      return Vector3::Distance(s.World(&c->transform()), at) < 0.05f;
    });
    EXPECT_TRUE(near) << point;
    s.w.Run(0.4f);
    EXPECT_EQ(s.Casings().size(), before + 1) << "no delayed shell as well";
  }
}

TEST(Casings, ASawnOffShellIsPushedBackByAWholeNumberOfNewtonsOthersNot) {
  PlayerWorld w;
  matchtest::Client& a = w.JoinFixture("Ace");
  engine::App::Scope scope(*a.app);
  for (bool sawnOff : {false, true}) {
    for (int i = 0; i < 8; ++i) {
      a.app->BeginBuild();
      engine::GameObject& o = a.app->CreateObject("Shell");
      o.transform().SetPosition({static_cast<float>(i), 5, 20});
      o.AddComponent<engine::BoxCollider>(Vector3(0.02f, 0.02f, 0.06f));
      auto& body = o.AddComponent<engine::Rigidbody>();
      body.SetUseGravity(false);
      auto& c = o.AddComponent<CasingScript>();
      c.SawnOffShotgunCasing = sawnOff;
      a.app->EndBuild();
      a.app->Step(PlayerWorld::kDt);
      // The force acts over one 0.02 s step on the 1 kg body: velocity = force / 50.
      const float force = body.velocity().z * 50;
      if (sawnOff) {
        EXPECT_GE(force, -80.01f);
        EXPECT_LE(force, -40.99f);
        EXPECT_NEAR(force, std::round(force), 0.01f);
      } else {
        EXPECT_NEAR(force, 0, 1e-4f);
      }
      engine::Destroy(&o);
    }
  }
}

}  // namespace
