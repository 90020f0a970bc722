// The remote body: the weapon class and lower-body clip choices (tables), and a remote copy in a
// room that plays what its owner does — the knife idle at its speed, a strafe walk, the spine aim
// that waits for the rest pose, crouching, the reload clip stretched to the reload time, the
// flinch that settles, and the death fall that tips the body over.
#include <cmath>

#include "combat/SoldierAnimation.hpp"
#include "engine/anim/Animation.hpp"
#include "support/PlayerWorld.hpp"

namespace {

using playertest::PlayerWorld;
using WC = SoldierAnimation::WeaponClass;

TEST(SoldierAnimation, WeaponClassByFireType) {
  struct Row {
    FireType type;
    WC set;
    float idleSpeed;
  };
  const Row rows[] = {
      {FireType::MachineGun, WC::Normal, -1},
      {FireType::SniperRifle, WC::Normal, -1},
      {FireType::SniperRifleAuto, WC::Normal, -1},
      {FireType::Knife, WC::Knife, 0.2f},
      {FireType::GRENADE_LAUNCHER, WC::Bomb, 0.2f},
      {FireType::FlashBang, WC::Bomb, 0.2f},
      {FireType::C4, WC::C4, -1},
      {FireType::Dual, WC::Elite, -1},
      {FireType::m246, WC::M246, -1},
      {FireType::Shotgun, WC::ShotGun, -1},
      {FireType::Pistol, WC::Pistol, -1},
      {FireType::MachinePistol, WC::Pistol, -1},
  };
  for (const Row& r : rows) {
    const auto c = SoldierAnimation::ChooseWeaponSet(r.type);
    EXPECT_EQ(c.set, r.set) << static_cast<int>(r.type);
    EXPECT_FLOAT_EQ(c.idleSpeed, r.idleSpeed) << static_cast<int>(r.type);
  }
}

TEST(SoldierAnimation, LowerBodyClipByMotion) {
  AnimationSet full{engine::AnimationClip::Make("idle", 1), engine::AnimationClip::Make("front", 1),
                    engine::AnimationClip::Make("left", 1), engine::AnimationClip::Make("right", 1), nullptr};
  AnimationSet noSides = full;
  noSides.walk_front_right = nullptr;
  struct Row {
    const AnimationSet* set;
    bool moving;
    float forward, strafe;
    const char* clip;
  };
  const Row rows[] = {
      {&full, false, 1, 0, "idle"},      // not moving: idle whatever the speeds
      {&full, true, 0.2f, 0, "idle"},    // at the threshold: still idle
      {&full, true, 0.5f, 0, "front"},   // walking forward
      {&full, true, -0.5f, 0, "front"},  // backwards plays the front walk (at a negative speed)
      {&full, true, 0.6f, 0.4f, "left"},     {&full, true, 0.6f, -0.4f, "right"},
      {&full, true, 0.6f, 0.3f, "front"},     // the strafe threshold is exclusive
      {&noSides, true, 0.6f, 0.4f, "front"},  // a stance missing a side clip walks forward
  };
  for (const Row& r : rows) {
    ClipPtr c = SoldierAnimation::ChooseLowerClip(*r.set, r.moving, r.forward, r.strafe);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->name, r.clip) << r.moving << " " << r.forward << " " << r.strafe;
  }
}

struct Pair {
  PlayerWorld w;
  matchtest::Client* a = nullptr;
  matchtest::Client* b = nullptr;
  PlayerNetwork* mine = nullptr;    // A's own player
  PlayerNetwork* remote = nullptr;  // A's copy on B
  SoldierAnimation* body = nullptr;
  engine::Animation* clips = nullptr;
  Pair() {
    a = &w.JoinFixture("Ace", {wire::mode::TDM, 600});
    b = &w.JoinFixture("Bea");
    w.ChooseTeam(*a, 1);
    w.ChooseTeam(*b, 2);
    mine = w.Spawn(*a, {0, 0, 0});
    w.Spawn(*b, {0, 0, 8}, 180);
    w.StepUntil([&] { return (remote = w.CopyOf(*b, *a)) != nullptr; });
    body = remote ? remote->soldierAnimation : nullptr;
    clips = body ? body->soldierAnimationComponent : nullptr;
  }
  bool Playing(const ClipPtr& c) const {
    engine::App::Scope scope(*b->app);
    return c && clips->IsPlaying(c->name);
  }
  float Speed(const ClipPtr& c) const { return clips->GetState(c->name)->speed; }
};

TEST(SoldierAnimation, RemoteCopyPlaysTheOwnersWeaponStanceAndWalk) {
  Pair t;
  ASSERT_TRUE(t.body);
  ASSERT_TRUE(t.clips);
  EXPECT_TRUE(t.body->doneSetup);
  // The first 0.15 s after the set-up the spine is not aimed.
  EXPECT_FLOAT_EQ(engine::Quaternion::Dot(t.body->startParentRotationQ, engine::Quaternion::identity()), 1);
  t.w.Run(1);
  EXPECT_LT(std::fabs(engine::Quaternion::Dot(t.body->startParentRotationQ, engine::Quaternion::identity())), 0.99999f);
  EXPECT_TRUE(t.Playing(t.body->pistolSet.idle));  // every player starts with the pistol
  EXPECT_TRUE(t.Playing(t.body->standingSet.idle));

  // The owner draws the knife: the knife idle at 0.2.
  t.a->gs().input.switchWeaponIndex = 2;
  ASSERT_TRUE(t.w.StepUntil([&] { return t.Playing(t.body->knifeSet.idle); }));
  EXPECT_FLOAT_EQ(t.Speed(t.body->knifeSet.idle), 0.2f);
  EXPECT_FALSE(t.Playing(t.body->pistolSet.idle));

  // The owner strafes sideways (moved along its own right, as a strafe moves it).
  ASSERT_TRUE(t.w.StepUntil([&] {
    engine::App::Scope scope(*t.a->app);
    engine::Transform& me = t.mine->transform();
    me.SetPosition(me.position() + me.right() * 0.04f);
    return t.Playing(t.body->standingSet.walk_front_right) || t.Playing(t.body->standingSet.walk_front_left);
  }));
  EXPECT_GT(std::fabs(t.body->strafeSpeed), 0.3f);
  EXPECT_FLOAT_EQ(t.body->forwardSpeed, std::fabs(t.body->strafeSpeed));
  const ClipPtr side = t.Playing(t.body->standingSet.walk_front_right) ? t.body->standingSet.walk_front_right
                                                                       : t.body->standingSet.walk_front_left;
  EXPECT_FLOAT_EQ(t.Speed(side), t.body->forwardSpeed);
  // The legs swing with the walk.
  for (int i = 0; i < 10; ++i) {
    engine::App::Scope scope(*t.a->app);
    t.mine->transform().SetPosition(t.mine->transform().position() + t.mine->transform().right() * 0.04f);
    t.w.Step();
  }
  EXPECT_GT(std::fabs(t.body->leftLeg->localEulerAngles().x) + std::fabs(t.body->rightLeg->localEulerAngles().x), 1);

  // Crouching: the crouch idle at half speed, the hips lower.
  t.a->gs().input.mobileCrounch = true;
  ASSERT_TRUE(t.w.StepUntil([&] { return t.Playing(t.body->crouchSet.idle); }));
  EXPECT_FLOAT_EQ(t.Speed(t.body->crouchSet.idle), 0.5f);
  t.w.Run(0.1f);
  EXPECT_LT(t.body->hips->localPosition().y, t.body->hipsHeight - 0.1f);
}

TEST(SoldierAnimation, ReloadFlinchAndFall) {
  Pair t;
  ASSERT_TRUE(t.body);
  t.w.Run(0.5f);
  engine::App::Scope scope(*t.b->app);
  // The pistol's reload clip, stretched to the given time.
  t.body->PlayReloadAnimation(4);
  const ClipPtr r = t.body->pistolSet.ReloadT;
  EXPECT_TRUE(t.clips->IsPlaying(r->name));
  EXPECT_FLOAT_EQ(t.Speed(r), r->length / 4);

  // A flinch bends the chest, then settles back.
  t.body->DoHitMovement();
  const engine::Vector2 target = t.body->hitPosition;
  EXPECT_GE(target.x, -15);
  EXPECT_LT(target.x, 15);
  t.w.Run(2);
  EXPECT_LE(t.body->currentHitPosition.magnitude(), 0.5f);
  EXPECT_EQ(t.body->hitPosition, engine::Vector2::zero());

  // Death: every clip stops, a fall other than the last one plays, and the body tips over.
  t.body->PlayKillAnimation();
  EXPECT_TRUE(t.body->isKilled);
  EXPECT_FALSE(t.clips->IsPlaying(r->name));
  const auto& falls = t.body->killedFalls;
  EXPECT_TRUE(t.clips->IsPlaying(falls[0]->name) || t.clips->IsPlaying(falls[1]->name));
  EXPECT_FALSE(t.clips->IsPlaying(falls.back()->name));
  t.w.Run(2);
  EXPECT_GT(std::fabs(engine::Mathf::DeltaAngle(0, t.body->hips->localEulerAngles().x)), 60);
}

}  // namespace
