// "TDM" and "FFA": time-out outcomes, the post-match pause, the restart with scores and kill
// counts reset, and the "FFA" kill limit.
#include "MatchWorld.hpp"

namespace {

using matchtest::Client;
using matchtest::MatchWorld;
using platform::ToValue;

// Writes only the Team property, inside the client's own App scope, and leaves out the respawn
// call that the scoreboard's button makes. No countdown or spawn starts, so these tests need no
// player template.
void ChooseTeam(MatchWorld& w, Client& c, int team) {
  engine::App::Scope scope(*c.app);
  c.rooms->SetLocalPlayerProperties({{wire::player::Team, ToValue(team)}});
  (void)w;
}

// `a` and `b` are the team scores written to the room, and `b` is also used as Bob's own kill
// count; `status` is the outcome they must give.
struct TdmCase {
  int a, b;
  wire::RoundStatus status;
};

class TdmTimeOut : public ::testing::TestWithParam<TdmCase> {};

TEST_P(TdmTimeOut, MoreKillsWinThenThePauseRestartsTheMatch) {
  const TdmCase c = GetParam();
  MatchWorld w;
  auto& a = w.Join(" Ace ", {wire::mode::TDM, 20});
  auto& b = w.Join(" Bob ", {wire::mode::TDM, 20});
  ChooseTeam(w, a, 1);
  ChooseTeam(w, b, 2);
  w.WriteRoom(a, {{wire::room::TeamAScore, ToValue(c.a)}, {wire::room::TeamBScore, ToValue(c.b)}});
  // Kills and deaths both start above zero in every case, so the zeros checked after the restart
  // can only come from the reset.
  w.WritePlayer(a, w.Actor(b), {{wire::player::Kills, ToValue(c.b)}, {wire::player::Deaths, ToValue(3)}});
  w.Run(1);
  EXPECT_EQ(b.rc()->roundTimeString, "00:19");

  // Waits on Bob, who is not the master: once his controller has changed, the decision has already
  // passed through the room.
  ASSERT_TRUE(w.StepUntil([&] { return b.rc()->currentGameStatus != wire::RoundStatus::Playing; }));
  const double decided = w.now;
  EXPECT_EQ(a.RoomInt(wire::room::GameStatus), wire::Number(c.status));
  EXPECT_FALSE(a.room().count(wire::room::WinningPlayer));  // null in every "TDM" write
  for (auto* cl : {&a, &b}) {
    EXPECT_EQ(cl->rc()->previousGameStatus, c.status);
    EXPECT_FALSE(cl->rc()->showScoreBoard);
    EXPECT_EQ(cl->rc()->roundTimeString, "00:00");
  }
  // The master wrote the decision while the clock was below one second.
  auto writes = a.recorder->With(wire::room::GameStatus);
  ASSERT_FALSE(writes.empty());

  // The pause: about four seconds, then status 0 with the scores and every kill count reset.
  ASSERT_TRUE(w.StepUntil([&] { return b.rc()->currentGameStatus == wire::RoundStatus::Playing; }));
  // Both ends of the pause are taken when Bob sees them, so the delivery delay largely cancels out
  // of the difference.
  EXPECT_NEAR(w.now - decided, 4.0, 0.15);
  EXPECT_EQ(a.RoomInt(wire::room::TeamAScore), 0);
  EXPECT_EQ(a.RoomInt(wire::room::TeamBScore), 0);
  EXPECT_EQ(b.rc()->previousGameStatus, wire::RoundStatus::Playing);
  // The restart clears the counts but keeps the team choice.
  EXPECT_EQ(b.rc()->ourTeam, wire::Team::B);
  // Kill counts are player properties, separate from the room's status, so they may arrive a
  // little later and get up to two seconds.
  ASSERT_TRUE(w.StepUntil(
      [&] {
        auto p = b.rooms->GetPlayer(w.Actor(b));
        return p->Get<int32_t>(wire::player::Kills) == 0 && p->Get<int32_t>(wire::player::Deaths) == 0;
      },
      2));
  EXPECT_EQ(b.rooms->GetPlayer(w.Actor(a))->Get<int32_t>(wire::player::Kills), 0);

  // The new match runs its full clock again.
  w.Run(1);
  EXPECT_EQ(b.rc()->currentGameStatus, wire::RoundStatus::Playing);
  // About 25 seconds have passed since the first start, so a 20-second clock still running from
  // there would read 00:00.
  EXPECT_EQ(b.rc()->roundTimeString, "00:19");
}

// One tie and one kill to either side of it: 10-10 draws, 9-10 goes to team B, 11-10 to team A.
INSTANTIATE_TEST_SUITE_P(Outcomes, TdmTimeOut,
                         ::testing::Values(TdmCase{10, 10, wire::RoundStatus::DrawOrFfaWinner},
                                           TdmCase{9, 10, wire::RoundStatus::TeamBWon},
                                           TdmCase{11, 10, wire::RoundStatus::TeamAWon}));

// Neither player chooses a team, so both keep the 0 from start-up. The status is shared by a draw
// and a won "FFA" match; only the missing WinningPlayer tells them apart.
TEST(FfaTimeOut, NobodyInTeamOneGivesStatusThreeWithNoWinner) {
  MatchWorld w;
  auto& a = w.Join(" Ace ", {wire::mode::FFA, 10, 25});
  auto& b = w.Join(" Bob ", {wire::mode::FFA, 10, 25});
  EXPECT_EQ(b.rc()->currentKillLimit, 25);
  ASSERT_TRUE(w.StepUntil([&] { return b.rc()->currentGameStatus != wire::RoundStatus::Playing; }));
  EXPECT_EQ(a.RoomInt(wire::room::GameStatus), wire::Number(wire::RoundStatus::DrawOrFfaWinner));
  EXPECT_FALSE(a.room().count(wire::room::WinningPlayer));
  EXPECT_EQ(b.rc()->winningPlayer, nullptr);
}

TEST(FfaTimeOut, TheTopKillerWins) {
  MatchWorld w;
  auto& a = w.Join(" Ace ", {wire::mode::FFA, 10, 25});
  auto& b = w.Join(" Bob ", {wire::mode::FFA, 10, 25});
  ChooseTeam(w, a, 1);
  ChooseTeam(w, b, 1);
  // Bob joined second but leads 4 to 2, so picking the winner by join order would fail here.
  w.WritePlayer(a, w.Actor(b), {{wire::player::Kills, ToValue(4)}});
  w.WritePlayer(a, w.Actor(a), {{wire::player::Kills, ToValue(2)}});
  ASSERT_TRUE(w.StepUntil([&] { return b.rc()->currentGameStatus != wire::RoundStatus::Playing; }));
  EXPECT_EQ(platform::GetValue<platform::PlayerRef>(a.room(), wire::room::WinningPlayer),
            platform::PlayerRef{w.Actor(b)});
  // The room holds only a reference by actor number; each client resolves it to its own player
  // object, which on Bob's client is the local one.
  ASSERT_NE(b.rc()->winningPlayer, nullptr);
  EXPECT_TRUE(b.rc()->winningPlayer->isLocal());
  EXPECT_EQ(b.rc()->teamAPlayers.front()->actorNumber(), w.Actor(b));  // sorted by kills
}

TEST(FfaKillLimit, NotInTheFirstFifteenSecondsThenTheNextChangeEndsIt) {
  MatchWorld w;
  auto& a = w.Join(" Ace ", {wire::mode::FFA, 900, 5});
  auto& b = w.Join(" Bob ", {wire::mode::FFA, 900, 5});
  ChooseTeam(w, a, 1);
  ChooseTeam(w, b, 1);
  // Marks are measured from the match's reference time on Ace's clock, so time spent joining does
  // not shift them.
  const float start = a.rc()->referenceTime;
  ASSERT_TRUE(w.StepUntil([&] { return w.Clock(a) - start >= 10; }));
  // Five kills equal the limit exactly, so reaching it is enough. The 900-second duration keeps a
  // time-out from ending the match first.
  w.WritePlayer(a, w.Actor(b), {{wire::player::Kills, ToValue(5)}});
  // Pings and other player changes keep coming; none before the 15th second ends the match.
  ASSERT_TRUE(w.StepUntil([&] { return w.Clock(a) - start >= 14.9; }));
  EXPECT_EQ(a.RoomInt(wire::room::GameStatus), 0);
  EXPECT_EQ(b.rc()->currentGameStatus, wire::RoundStatus::Playing);

  // The next player change after the 15th second (the 3.5-second ping at the latest) decides it.
  ASSERT_TRUE(w.StepUntil([&] { return b.rc()->currentGameStatus != wire::RoundStatus::Playing; }, 5));
  EXPECT_LT(w.Clock(a) - start, 15 + 3.6);
  EXPECT_EQ(a.RoomInt(wire::room::GameStatus), wire::Number(wire::RoundStatus::DrawOrFfaWinner));
  EXPECT_EQ(platform::GetValue<platform::PlayerRef>(a.room(), wire::room::WinningPlayer),
            platform::PlayerRef{w.Actor(b)});
}

// With every count at 0, a bare "kills >= limit" test against -1 would already be true. Twenty
// seconds runs past the 15-second threshold and the next ping, when such a mistake would show.
TEST(FfaKillLimit, ARoomWithoutALimitHasNoneToReach) {
  MatchWorld w;
  auto& a = w.Join(" Ace ", {wire::mode::FFA, 900, -1});
  auto& b = w.Join(" Bob ", {wire::mode::FFA, 900, -1});
  EXPECT_EQ(a.rc()->currentKillLimit, -1);
  ChooseTeam(w, a, 1);
  ChooseTeam(w, b, 1);
  w.Run(20);
  EXPECT_EQ(a.RoomInt(wire::room::GameStatus), 0);
}

}  // namespace
