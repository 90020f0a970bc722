// Leaving a room: the match flags go back to their initial values, so a round decided in one room
// does not stop the clock in the next, and the own table enters the next room out of play.
#include "MatchWorld.hpp"
#include "StandInPlayer.hpp"

namespace {

using matchtest::ChooseTeam;
using matchtest::Client;
using matchtest::Kill;
using matchtest::MatchWorld;

// The first change of each player's table this client was told of: for a joiner, what it
// carried in from outside the room.
struct FirstChange : engine::Component, platform::RoomCallbacks {
  std::map<std::string, platform::Table> tables;
  void OnPlayerPropertiesChanged(const platform::RoomPlayer& p, const platform::Table& changed) override {
    tables.emplace(p.nickname(), changed);
  }
};

TEST(LeaveRoom, AMasterLeavingDuringTheRoundEndWaitTakesNothingOfItIntoTheNextRoom) {
  MatchWorld w;
  matchtest::UseStandInPlayers(w);
  auto& a = w.Join(" Ace ", {wire::mode::NORMAL, 240});
  auto& b = w.Join(" Bob ", {wire::mode::NORMAL, 240});
  auto& c = w.Join(" Cid ", {wire::mode::NORMAL, 20, -1, "Other"});
  w.Run(0.2f);
  ChooseTeam(a, 1);
  ChooseTeam(b, 2);
  ASSERT_TRUE(w.StepUntil([&] { return a.rc()->ourPlayer && b.rc()->ourPlayer; }, 6));
  w.Run(3);  // past the first round's grace
  Kill(w, a, b, a, "AK47", 1);
  ASSERT_TRUE(w.StepUntil([&] { return a.rc()->currentGameStatus == wire::RoundStatus::TeamAWon; }, 5));
  ASSERT_TRUE(a.gs().TimeOff);
  a.gs().C4on = a.gs().MoveOn = a.gs().input.mobileCrounch = true;
  a.gs().WinTeam = "Counter";

  FirstChange* seen = nullptr;
  {
    engine::App::Scope scope(*c.app);
    seen = &c.app->CreateObject("FirstChange").AddComponent<FirstChange>();
  }
  {
    engine::App::Scope scope(*a.app);
    a.rooms->LeaveRoom();
  }
  ASSERT_TRUE(w.StepUntil([&] { return !a.rooms->inRoom(); }, 2));
  const GameSettings& gs = a.gs();
  EXPECT_FALSE(gs.TimeOff);
  EXPECT_FALSE(gs.C4on);
  EXPECT_FALSE(gs.MoveOn);
  EXPECT_FALSE(gs.input.mobileCrounch);
  EXPECT_EQ(gs.WinTeam, "");
  EXPECT_EQ(gs.C4Who, "");
  EXPECT_EQ(gs.ourTeam, wire::Team::None);
  EXPECT_EQ(gs.currentGameMode, "");

  // In the next room, whose master is someone else, the clock runs...
  w.Enter(a, {wire::mode::NORMAL, 20, -1, "Other"});
  ASSERT_TRUE(seen->tables.count(" Ace "));
  EXPECT_EQ(platform::GetValue<int32_t>(seen->tables[" Ace "], wire::player::Team), 0);
  EXPECT_EQ(platform::GetValue<int32_t>(seen->tables[" Ace "], wire::player::PlayerHP), -1);
  RoomController& ra = *a.rc();
  w.Run(1);
  const std::string before = ra.roundTimeString;
  w.Run(1.1f);
  EXPECT_NE(ra.roundTimeString, before);

  // ... and once it is the master there, its rounds end.
  {
    engine::App::Scope scope(*c.app);
    c.rooms->LeaveRoom();
  }
  ASSERT_TRUE(w.StepUntil([&] { return a.rooms->isMasterClient(); }, 3));
  ASSERT_TRUE(w.StepUntil([&] { return ra.currentGameStatus == wire::RoundStatus::TeamAWon; }, 25));
}

}  // namespace
