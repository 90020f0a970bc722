// Damage reports, the master's checks, the damage values, death and its bookkeeping, and the hit
// direction on the victim's screen.
#include "player/HitBox.hpp"
#include "support/PlayerWorld.hpp"

namespace {

using engine::Vector3;
using platform::ToValue;
using playertest::PlayerWorld;

constexpr int kUsp = 16;  // the first secondary entry: primaries come first

// Sends "DamageRemote" on `viewer`'s copy of `victim` as `viewer` (the server stamps the sender).
void SendDamage(PlayerWorld& w, matchtest::Client& viewer, matchtest::Client& victim, platform::IntArray values,
                int attacker) {
  engine::App::Scope s(*viewer.app);
  auto* view = w.CopyOf(viewer, victim)->GetComponent<platform::NetworkView>();
  view->RPC(wire::rpc::DamageRemote.name, platform::RpcTarget::All, values, static_cast<int32_t>(attacker));
}

struct Trio {
  PlayerWorld w;
  matchtest::Client *a, *b, *c;  // a is the room master
  explicit Trio(const char* mode = wire::mode::TDM) {
    a = &w.JoinFixture("Ace", {mode, 600});
    b = &w.JoinFixture("Bob", {mode, 600});
    c = &w.JoinFixture("Cid", {mode, 600});
    w.ChooseTeam(*a, 1);
    w.ChooseTeam(*b, 1);
    w.ChooseTeam(*c, 2);
    for (auto* cl : {a, b, c}) cl->gs().ourTeam = cl == c ? wire::Team::B : wire::Team::A;
    w.Spawn(*a, {-10, 0, 0});
    w.Spawn(*b, {0, 0, 0});
    w.Spawn(*c, {10, 0, 0});
  }
};

TEST(GetDMG, ReadsTheWeaponRecordByBodyPartAndRawDamageOtherwise) {
  Trio t;
  PlayerNetwork& pn = *t.w.CopyOf(*t.a, *t.c);
  const int total = static_cast<int>(pn.playerWeapons->totalWeapons.size());
  ASSERT_EQ(total, 28);
  const WeaponSet& usp = *pn.playerWeapons->totalWeapons[kUsp];
  ASSERT_EQ(usp.firstPersonWeapon->gameObject().name(), "USP-45");
  struct Case {
    int weapon, part, expected;
  };
  const Case cases[] = {
      {kUsp, 0, usp.headDamage},
      {kUsp, 1, usp.torsoDamage},
      {kUsp, 2, usp.limbsDamage},
      {kUsp, -35, usp.limbsDamage},  // every other body part counts as a limb
      {9, 1, 50 / 6},                // the pump shotgun: torso 50, 8 a pellet
      {9, 0, 200 / 6},
      {-36, -35, 36},             // a fall: raw damage
      {total, 1, total},          // beyond the list: raw too
      {INT32_MIN, 1, INT32_MAX},  // no overflow on the most negative report
  };
  for (const Case& c : cases) EXPECT_EQ(pn.GetDMG(c.weapon, c.part), c.expected) << c.weapon << "/" << c.part;
  EXPECT_EQ(pn.playerWeapons->totalWeapons[9]->torsoDamage, 50);
}

TEST(HitBox, DirectionFromTheVictimsSide) {
  struct Case {
    Vector3 local;
    int expected;
  };
  const Case cases[] = {{{0, 1, 1}, 1},    {{0.1f, 1, -1}, 2}, {{-0.5f, 1, 0}, 3},
                        {{0.5f, 1, 0}, 4}, {{0.14f, 1, 1}, 0}, {{-0.14f, 1, 1}, 0}};
  for (const Case& c : cases) EXPECT_EQ(HitBox::Direction(c.local, 0), c.expected) << c.local.x;
}

TEST(DoHitDetector, LightsTheEdgeOrAllFourAndFades) {
  PlayerWorld w;
  auto& a = w.JoinFixture("Ace");
  RoomController& rc = *a.rc();
  {
    engine::App::Scope s(*a.app);
    rc.DoHitDetector(0);  // a hit exactly at x = 0.14 keeps direction 0
  }
  // All five lit alike (the fade's first step runs at once).
  EXPECT_GT(rc.redScreenFade, 0.85f);
  for (float f : {rc.hitTopFade, rc.hitBottomFade, rc.hitLeftFade, rc.hitRightFade}) EXPECT_EQ(f, rc.redScreenFade);
  EXPECT_TRUE(rc.doingHitDetector);
  ASSERT_TRUE(w.StepUntil([&] { return !rc.doingHitDetector; }, 3));
  EXPECT_EQ(rc.redScreenFade, 0);
  EXPECT_EQ(rc.hitRightFade, 0);
  {
    engine::App::Scope s(*a.app);
    rc.DoHitDetector(3);
  }
  EXPECT_GT(rc.hitLeftFade, 0.85f);
  EXPECT_EQ(rc.hitTopFade, 0);
}

TEST(DamageRemote, TheMasterAppliesOnlyWhatTheAttackerItselfReports) {
  Trio t;
  auto& w = t.w;
  // Bob forges a hit on Cid in Ace's name; Cid forges a raw damage on Bob; Bob reports a raw
  // damage on Cid. None is applied.
  SendDamage(w, *t.b, *t.c, {kUsp, 0, 1}, w.Actor(*t.a));
  SendDamage(w, *t.c, *t.b, {-90, -35, -1}, w.Actor(*t.c));
  SendDamage(w, *t.b, *t.c, {-90, 1, 1}, w.Actor(*t.b));
  SendDamage(w, *t.b, *t.c, {1000, 1, 1}, w.Actor(*t.b));
  w.Run(0.5f);
  EXPECT_EQ(w.HP(*t.a, *t.c), 100);
  EXPECT_EQ(w.HP(*t.a, *t.b), 100);
  EXPECT_EQ(w.HP(*t.c, *t.c), 100);
  // A malformed report changes nothing either.
  SendDamage(w, *t.b, *t.c, {kUsp, 1}, w.Actor(*t.b));
  w.Run(0.2f);
  EXPECT_EQ(w.HP(*t.a, *t.c), 100);

  // Bob's own torso hit on Cid counts; Cid's own fall counts; the victim saw where it came from.
  SendDamage(w, *t.b, *t.c, {kUsp, 1, 3}, w.Actor(*t.b));
  w.Run(0.2f);
  const int torso = w.CopyOf(*t.a, *t.c)->playerWeapons->totalWeapons[kUsp]->torsoDamage;
  EXPECT_EQ(w.HP(*t.b, *t.c), 100 - torso);
  EXPECT_EQ(t.c->rc()->redScreenFade > 0, true);
  {
    engine::App::Scope s(*t.c->app);
    w.CopyOf(*t.c, *t.c)->ApplyDamage({-36, PlayerNetwork::kFallBodyPart, -1});  // a fall of 12.7
  }
  w.Run(0.2f);
  EXPECT_EQ(w.HP(*t.b, *t.c), 100 - torso - 36);
  EXPECT_EQ(w.CopyOf(*t.b, *t.c)->lastBodyPart, 1);  // the attacker remembers the body part
  EXPECT_EQ(w.CopyOf(*t.b, *t.c)->lastWeaponName, "USP-45");
}

TEST(DamageRemote, TeammatesAndTheDeadAreNotReported) {
  Trio t;
  auto& w = t.w;
  {
    engine::App::Scope s(*t.b->app);
    w.CopyOf(*t.b, *t.a)->ApplyDamage({kUsp, 0, 1});  // a teammate outside "FFA"
  }
  w.Run(0.3f);
  EXPECT_EQ(w.HP(*t.a, *t.a), 100);
}

TEST(KillPlayer, TwoLethalHitsInOneFrameKillOnceAndEveryClientSeesTheScore) {
  Trio t;
  auto& w = t.w;
  // Bob kills Cid with two head shots sent in the same frame.
  {
    engine::App::Scope s(*t.b->app);
    PlayerNetwork* cid = w.CopyOf(*t.b, *t.c);
    cid->ApplyDamage({kUsp, 0, 1});
    cid->ApplyDamage({kUsp, 0, 1});
  }
  const double killedAt = w.now;
  w.Run(0.5f);
  for (auto* cl : {t.a, t.b, t.c}) {
    EXPECT_LE(w.HP(*cl, *t.c), 0);
    EXPECT_EQ(w.PlayerInt(*cl, *t.c, wire::player::Deaths), 1) << cl->name;
    EXPECT_EQ(w.PlayerInt(*cl, *t.b, wire::player::Kills), 1) << cl->name;
    EXPECT_EQ(cl->RoomInt(wire::room::TeamAScore), 1) << cl->name;
    EXPECT_EQ(cl->RoomInt(wire::room::TeamBScore), 0) << cl->name;
    EXPECT_TRUE(w.CopyOf(*cl, *t.c)->playerKilled) << cl->name;
    // The team score was written once after the kill.
    int writes = 0;
    for (const auto& e : cl->recorder->With(wire::room::TeamAScore)) writes += e.at >= killedAt ? 1 : 0;
    EXPECT_EQ(writes, 1) << cl->name;
  }
  // The killer's client posted the kill feed line, with the head-shot mark; everyone has it.
  for (auto* cl : {t.a, t.b, t.c}) {
    const auto& feed = cl->rc()->actionWeaponsReports;
    ASSERT_EQ(feed.size(), 1u) << cl->name;
    EXPECT_EQ(feed[0].leftText, "Bob");
    EXPECT_EQ(feed[0].middleText, std::string(15, ' ') + "[USP-45]Hd");
    EXPECT_EQ(feed[0].rightText, "Cid");
  }
  // The victim's own copy shows the body and hands over to the death camera.
  PlayerNetwork* own = w.CopyOf(*t.c, *t.c);
  EXPECT_FALSE(own->playerWeapons->enabled());
  EXPECT_FALSE(own->firstPersonView->activeSelf());
  EXPECT_TRUE(own->thirdPersonView->activeSelf());
  // A later hit on the dead changes nothing.
  SendDamage(w, *t.b, *t.c, {kUsp, 0, 1}, w.Actor(*t.b));
  w.Run(0.3f);
  EXPECT_EQ(w.PlayerInt(*t.a, *t.c, wire::player::Deaths), 1);
}

TEST(KillPlayer, AFatalFallIsReportedAsTheVictimsOwnWithSK) {
  Trio t;
  auto& w = t.w;
  // Two reports in one frame: the master applies both (100 - 36 - 72), not only the later one.
  for (int fall : {36, 72}) {
    engine::App::Scope s(*t.c->app);
    w.CopyOf(*t.c, *t.c)->ApplyDamage({-fall, PlayerNetwork::kFallBodyPart, -1});
  }
  w.Run(0.5f);
  EXPECT_EQ(w.HP(*t.a, *t.c), 100 - 36 - 72);
  EXPECT_EQ(w.PlayerInt(*t.a, *t.c, wire::player::Deaths), 1);
  EXPECT_EQ(w.PlayerInt(*t.a, *t.c, wire::player::Kills), 0);
  EXPECT_EQ(t.b->RoomInt(wire::room::HowPlayer), 3);  // the room's player count, from the faller
  for (auto* cl : {t.a, t.b, t.c}) {
    const auto& feed = cl->rc()->actionWeaponsReports;
    ASSERT_EQ(feed.size(), 1u) << cl->name;
    EXPECT_EQ(feed[0].leftText, "Cid");
    EXPECT_EQ(feed[0].middleText, std::string(22, ' ') + "[SK]");
    EXPECT_EQ(feed[0].rightText, "  ");
  }
}

TEST(HitBox, AHitExactlyOnTheBandEdgeLightsAllFourEdgesOfTheVictimsScreen) {
  Trio t;
  auto& w = t.w;
  w.Run(PlayerNetwork::kShieldSeconds + 0.2f);
  PlayerNetwork* bobOnCid = w.CopyOf(*t.c, *t.b);  // Bob stands at the origin, unturned
  auto* box = bobOnCid->torsoHitBoxes[0]->gameObject().GetComponent<HitBox>();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->bodyPart, HitBox::BodyPart::Torso);
  {
    engine::App::Scope s(*t.c->app);
    bobOnCid->transform().SetPositionAndRotation(Vector3::zero(), engine::Quaternion::identity());
    box->Damage({kUsp, 1, 0}, {HitBox::kFrontBand, 1.2f, 0.15f});
  }
  EXPECT_EQ(box->cameraRelative.x, HitBox::kFrontBand);
  w.Run(0.1f);
  RoomController& rc = *t.b->rc();
  EXPECT_GT(rc.redScreenFade, 0.3f);
  for (float f : {rc.hitTopFade, rc.hitBottomFade, rc.hitLeftFade, rc.hitRightFade}) EXPECT_EQ(f, rc.redScreenFade);
  EXPECT_LT(w.HP(*t.a, *t.b), 100);
}

TEST(KillPlayer, TheKillerIsPaidAndTheVictimComesBackInANewObject) {
  Trio t;
  auto& w = t.w;
  const int cash = t.b->rc()->GetCash();
  PlayerNetwork* first = w.CopyOf(*t.c, *t.c);
  {
    engine::App::Scope s(*t.b->app);
    w.CopyOf(*t.b, *t.c)->ApplyDamage({kUsp, 1, 1});
    w.CopyOf(*t.b, *t.c)->ApplyDamage({kUsp, 1, 1});
    w.CopyOf(*t.b, *t.c)->ApplyDamage({kUsp, 1, 1});
  }
  w.Run(0.5f);
  ASSERT_TRUE(first->playerKilled);
  EXPECT_GT(t.b->rc()->GetCash(), cash);        // a body-shot kill's reward
  EXPECT_EQ(w.CopyOf(*t.b, *t.b)->KillSay, 2);  // the streak counter of the killer's object
  // The death view, then the respawn countdown brings a new life with full health.
  ASSERT_TRUE(w.StepUntil([&] { return t.c->rc()->ourPlayer && t.c->rc()->ourPlayer.get() != first; }, 7));
  ASSERT_TRUE(w.StepUntil([&] { return w.HP(*t.a, *t.c) == 100; }, 1));
  PlayerNetwork* second = t.c->rc()->ourPlayer.get();
  EXPECT_FALSE(second->playerKilled);
  EXPECT_EQ(second->KillSay, 1);
}

TEST(KillPlayer, OnlyTheMastersCallCounts) {
  Trio t;
  auto& w = t.w;
  {
    engine::App::Scope s(*t.b->app);
    w.CopyOf(*t.b, *t.c)
        ->GetComponent<platform::NetworkView>()
        ->RPC(wire::rpc::KillPlayer.name, platform::RpcTarget::All, static_cast<int32_t>(w.Actor(*t.b)));
  }
  w.Run(0.3f);
  for (auto* cl : {t.a, t.b, t.c}) EXPECT_FALSE(w.CopyOf(*cl, *t.c)->playerKilled) << cl->name;
  EXPECT_EQ(w.PlayerInt(*t.a, *t.c, wire::player::Deaths), 0);
}

TEST(Explosions, GrenadeAndBombDamageAsTheTableSays) {
  Trio t;
  auto& w = t.w;
  // An outer grenade sphere leaves a full-health player at 67; the bomb's inner sphere kills.
  for (auto* cl : {t.a, t.b, t.c}) {
    engine::App::Scope s(*cl->app);
    w.CopyOf(*cl, *t.a)->BombDmgLong(w.Actor(*t.c));
  }
  w.Run(0.3f);
  EXPECT_EQ(w.HP(*t.b, *t.a), 67);
  EXPECT_EQ(w.CopyOf(*t.c, *t.a)->lastWeaponName, "GRENADE");  // set on the thrower's client only
  EXPECT_EQ(w.CopyOf(*t.b, *t.a)->lastWeaponName, "");
  for (auto* cl : {t.a, t.b, t.c}) {
    engine::App::Scope s(*cl->app);
    w.CopyOf(*cl, *t.b)->C4Dmg();
  }
  w.Run(0.3f);
  EXPECT_LE(w.HP(*t.a, *t.b), 0);
  EXPECT_EQ(w.PlayerInt(*t.a, *t.b, wire::player::Deaths), 1);
  EXPECT_EQ(w.PlayerInt(*t.a, *t.b, wire::player::Kills), 0);  // killed by his own bomb: no kill credit
  EXPECT_EQ(t.a->RoomInt(wire::room::TeamAScore), 0);
  const auto& feed = t.a->rc()->actionWeaponsReports;
  ASSERT_EQ(feed.size(), 1u);
  EXPECT_EQ(feed[0].rightText, "  ");
  EXPECT_EQ(feed[0].middleText, std::string(15, ' ') + "[C4]");
}

}  // namespace
