// Spawning over several clients: the team choice with its countdown and report line, the spawn
// points each mode uses, the purchase and shield countdowns, the death camera, and the "NORMAL"
// mid-round joiner who watches a teammate and spawns with the next round.
#include <algorithm>
#include <set>

#include "MatchWorld.hpp"
#include "StandInPlayer.hpp"
#include "combat/FPSMouseLook.hpp"
#include "engine/Camera.hpp"

namespace {

using matchtest::ChooseTeam;
using matchtest::Client;
using matchtest::Kill;
using matchtest::MatchWorld;
using platform::ToValue;

engine::GameObject* Target(const RoomController& rc) { return rc.cameraMouseLook->target.get(); }
bool CameraOn(const RoomController& rc) { return rc.welcomeCamera->gameObject().activeSelf(); }

// Index of `t` in `points`, -1 when it is none of them.
int IndexAt(const std::vector<engine::Transform*>& points, engine::Vector3 at) {
  for (size_t i = 0; i < points.size(); ++i)
    if (points[i]->position() == at) return static_cast<int>(i);
  return -1;
}

PlayerNetwork* CopyOf(const RoomController& rc, const std::string& name) {
  for (const auto& p : rc.otherPlayers)
    if (p && p->MeName == name) return p.get();
  return nullptr;
}

int HP(const Client& seenBy, const Client& who) {
  return seenBy.rooms->GetPlayer(who.rooms->localPlayer().actorNumber())
      ->Get<int32_t>(wire::player::PlayerHP)
      .value_or(-100);
}

TEST(Spawn, ATdmTeamChoiceSpawnsAfterFiveSecondsAtOneOfTheFirstTwoPoints) {
  MatchWorld w;
  matchtest::UseStandInPlayers(w);
  auto& a = w.Join(" Ace ", {wire::mode::TDM, 600});
  auto& b = w.Join(" Bob ", {wire::mode::TDM, 600});
  w.Run(0.2f);
  RoomController& ra = *a.rc();
  ChooseTeam(a, 1);
  const double chosen = w.now;
  EXPECT_FALSE(ra.showScoreBoard);
  EXPECT_EQ(ra.meTeam, wire::Team::A);
  EXPECT_EQ(ra.currentRespawnTime, 5);
  EXPECT_TRUE(CameraOn(ra));

  // Everybody reads the choice.
  w.Run(0.2f);
  const auto& line = b.rc()->actionReports.back();
  EXPECT_EQ(line.middleText, " Ace joined team");
  EXPECT_EQ(line.rightText, "Counter");
  EXPECT_EQ(line.rightTextColor, b.gs().teamAColor);
  EXPECT_EQ(a.rooms->localPlayer().Get<int32_t>(wire::player::Team), 1);
  EXPECT_EQ(ra.currentRespawnTime, 5);

  ASSERT_TRUE(w.StepUntil([&] { return bool(ra.ourPlayer); }, 6));
  EXPECT_NEAR(w.now - chosen, 5.0, 0.05);
  EXPECT_EQ(ra.currentRespawnTime, -1);
  EXPECT_FALSE(CameraOn(ra));
  EXPECT_FALSE(a.gs().MoveOn);
  EXPECT_EQ(ra.timeToPurchase, 10);
  EXPECT_EQ(ra.timeToShield, 5);
  const int first = IndexAt(ra.teamASpawnPoints, ra.ourPlayer->transform().position());
  EXPECT_TRUE(first == 0 || first == 1) << first;
  w.Run(0.2f);
  ASSERT_NE(CopyOf(*b.rc(), " Ace "), nullptr);
  EXPECT_EQ(HP(b, a), 100);

  // The buy menu opens while purchase time remains, and no longer once it has run out.
  {
    engine::App::Scope scope(*a.app);
    ra.OpenBuyMenu();
    EXPECT_TRUE(ra.showBuyMenu);
    ra.OpenBuyMenu();
  }
  w.Run(5);
  EXPECT_EQ(ra.timeToShield, 0);
  EXPECT_GT(ra.timeToPurchase, 0);
  w.Run(5.1f);
  EXPECT_EQ(ra.timeToPurchase, 0);
  {
    engine::App::Scope scope(*a.app);
    ra.OpenBuyMenu();
  }
  EXPECT_FALSE(ra.showBuyMenu);

  // Many spawns: only the first two of the three team A points.
  std::set<int> used{first};
  for (int i = 0; i < 40; ++i) {
    {
      engine::App::Scope scope(*a.app);
      ra.SpawnPlayer(wire::Team::A);
    }
    ASSERT_TRUE(ra.ourPlayer);
    used.insert(IndexAt(ra.teamASpawnPoints, ra.ourPlayer->transform().position()));
    w.Step();
  }
  EXPECT_EQ(used, (std::set<int>{0, 1}));
  EXPECT_EQ(ra.timeToPurchase, 10);  // every spawn restarts the countdowns

  // Choosing the team already held still takes the player out and counts down again.
  ChooseTeam(a, 1);
  EXPECT_FALSE(ra.ourPlayer);
  EXPECT_TRUE(CameraOn(ra));
  EXPECT_EQ(ra.currentRespawnTime, 5);
  ASSERT_TRUE(w.StepUntil([&] { return bool(ra.ourPlayer); }, 6));
}

TEST(Spawn, AFfaSpawnUsesBothListsButNeverTheLastPoint) {
  MatchWorld w;
  matchtest::UseStandInPlayers(w);
  auto& a = w.Join(" Ace ", {wire::mode::FFA, 900, 25});
  RoomController& ra = *a.rc();
  std::vector<engine::Transform*> all = ra.teamASpawnPoints;
  all.insert(all.end(), ra.teamBSpawnPoints.begin(), ra.teamBSpawnPoints.end());
  ASSERT_EQ(all.size(), 6u);
  std::set<int> used;
  for (int i = 0; i < 60; ++i) {
    {
      engine::App::Scope scope(*a.app);
      ra.SpawnPlayer(wire::Team::A);
    }
    ASSERT_TRUE(ra.ourPlayer);
    used.insert(IndexAt(all, ra.ourPlayer->transform().position()));
    w.Step();
  }
  EXPECT_EQ(used, (std::set<int>{0, 1, 2, 3, 4}));
}

TEST(Spawn, AMapWithoutPointsForTheTeamKeepsThePlayerAtTheWelcomeCamera) {
  MatchWorld w;
  matchtest::UseStandInPlayers(w);
  auto& a = w.Join(" Ace ", {wire::mode::FFA, 900, 25});
  RoomController& ra = *a.rc();
  ra.teamASpawnPoints.clear();
  ra.teamBSpawnPoints.clear();
  {
    engine::App::Scope scope(*a.app);
    ra.SpawnPlayer(wire::Team::A);
  }
  EXPECT_FALSE(ra.ourPlayer);
  EXPECT_TRUE(CameraOn(ra));
  EXPECT_TRUE(a.app->log.Contains("No spawn point for team 1 in mode \"FFA\"; staying with the welcome camera"));
  w.Run(0.2f);
  EXPECT_EQ(a.rooms->localPlayer().Get<int32_t>(wire::player::Team), 1);  // the choice stands
}

TEST(Spawn, TheFirstTeamInAnEmptyNormalRoomSpawnsAfterTheCountdown) {
  MatchWorld w;
  matchtest::UseStandInPlayers(w);
  auto& a = w.Join(" Ace ", {wire::mode::NORMAL, 240});
  RoomController& ra = *a.rc();
  w.Run(0.2f);
  ChooseTeam(a, 2);
  const double chosen = w.now;
  EXPECT_TRUE(ra.StartFollow);
  w.Run(0.2f);
  EXPECT_EQ(HP(a, a), -1);                         // out of play until the spawn
  EXPECT_EQ(a.RoomInt(wire::room::HowPlayer), 0);  // the lists did not hold the choice yet
  ASSERT_TRUE(w.StepUntil([&] { return bool(ra.ourPlayer); }, 6));
  EXPECT_NEAR(w.now - chosen, 5.0, 0.05);
  const int index = IndexAt(ra.teamBNormalPoints, ra.ourPlayer->transform().position());
  EXPECT_TRUE(index >= 0 && index < 3) << index;  // never the fourth
  EXPECT_FALSE(ra.StartFollow);
  w.Run(0.2f);
  EXPECT_EQ(HP(a, a), 100);
}

// A and B play ("Ace" team A and master, "Bob" team B), both spawned.
struct PlayingRoom {
  MatchWorld w;
  Client* a;
  Client* b;
  explicit PlayingRoom(const char* mode, float duration) {
    matchtest::UseStandInPlayers(w);
    a = &w.Join(" Ace ", {mode, duration});
    b = &w.Join(" Bob ", {mode, duration});
    w.Run(0.2f);
    ChooseTeam(*a, 1);
    ChooseTeam(*b, 2);
    EXPECT_TRUE(w.StepUntil([&] { return a->rc()->ourPlayer && b->rc()->ourPlayer; }, 6));
    w.Run(0.2f);
  }
};

TEST(DeathCamera, ATdmDeathLooksAtTheKillerAFallAtTheOwnBody) {
  PlayingRoom r(wire::mode::TDM, 600);
  RoomController& rb = *r.b->rc();
  engine::GameObject* body = &rb.ourPlayer->gameObject();
  Kill(r.w, *r.a, *r.b, *r.a, "AK47", 1);
  EXPECT_TRUE(CameraOn(rb));
  // It starts at the body (a look controller that flies to its target may have taken one step).
  EXPECT_LT(engine::Vector3::Distance(rb.welcomeCamera->transform().position(), body->transform().position()), 2.0f);
  ASSERT_NE(CopyOf(rb, " Ace "), nullptr);
  EXPECT_EQ(Target(rb), &CopyOf(rb, " Ace ")->gameObject());
  EXPECT_EQ(rb.currentRespawnTime, 5);
  ASSERT_TRUE(r.w.StepUntil([&] { return rb.ourPlayer && &rb.ourPlayer->gameObject() != body; }, 6));

  Kill(r.w, *r.a, *r.b, *r.b, "", -35);
  EXPECT_EQ(Target(rb), &rb.ourPlayer->gameObject());
  EXPECT_TRUE(CameraOn(rb));
}

TEST(MidRoundJoiner, WatchesATeammateAtOnceCountsAsDeadAndSpawnsWithTheNextRound) {
  PlayingRoom r(wire::mode::NORMAL, 240);
  r.w.Run(8);  // past the first round's grace
  Client& c = r.w.Join(" Cid ", {wire::mode::NORMAL, 240});
  RoomController& rc = *c.rc();
  r.w.Run(0.2f);
  ChooseTeam(c, 1);
  EXPECT_EQ(rc.currentRespawnTime, -1);  // two players in the teams: no countdown in a round
  EXPECT_FALSE(rc.IsTaskRunning(RoomController::kRespawnTask));
  EXPECT_TRUE(rc.StartFollow);
  r.w.Step();
  r.w.Step();
  EXPECT_EQ(rc.FollowCam, (std::vector<std::string>{" Ace "}));
  EXPECT_TRUE(rc.FollowCamera);
  ASSERT_NE(CopyOf(rc, " Ace "), nullptr);
  EXPECT_EQ(Target(rc), &CopyOf(rc, " Ace ")->gameObject());
  EXPECT_TRUE(CameraOn(rc));
  r.w.Run(0.2f);
  EXPECT_EQ(HP(*r.a, c), -1);
  EXPECT_EQ(r.a->RoomInt(wire::room::HowPlayer), 2);

  // Ace dies: Cid, not yet in play, is no defender, so team B takes the round.
  c.gs().input.mobileFiring = true;
  c.gs().WinTeam = "Terorist";
  {
    engine::App::Scope scope(*c.app);
    c.app->CreateObject(wire::object::C4Box);
  }
  Kill(r.w, *r.a, *r.a, *r.b, "AK47", 1);
  ASSERT_TRUE(r.w.StepUntil([&] { return rc.currentGameStatus == wire::RoundStatus::TeamBWon; }, 5));
  EXPECT_FALSE(rc.ourPlayer);

  // The next round puts him in, with the round's bomb state cleared.
  ASSERT_TRUE(r.w.StepUntil([&] { return bool(rc.ourPlayer); }, 6));
  EXPECT_GE(IndexAt(rc.teamANormalPoints, rc.ourPlayer->transform().position()), 0);
  EXPECT_FALSE(rc.StartFollow);
  EXPECT_FALSE(rc.FollowCamera);
  EXPECT_FALSE(CameraOn(rc));
  EXPECT_FALSE(c.gs().input.mobileFiring);
  EXPECT_FALSE(c.gs().TimeOff);
  EXPECT_EQ(c.gs().WinTeam, "");
  EXPECT_FALSE(c.gs().MoveOn);
  r.w.Run(0.2f);
  EXPECT_EQ(c.app->Find(wire::object::C4Box), nullptr);
  EXPECT_EQ(HP(*r.a, c), 100);
}

}  // namespace
