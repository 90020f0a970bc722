// "NORMAL": the first round's grace, elimination with and without a ticking bomb, time-out, the
// round-end wait and the next round's carrier, the 12-round reset, the carrier's adoption, and
// the master's repairs.
#include "MatchWorld.hpp"

namespace {

using matchtest::Client;
using matchtest::MatchWorld;
using platform::ToValue;

constexpr const char* kBomb = "C4n(Clone)";

void Write(Client& c, const platform::Table& own) {
  engine::App::Scope scope(*c.app);
  c.rooms->SetLocalPlayerProperties(own);
}

// Team A " Ace " (master) and team B " Bob " (and " Cid " when asked), all alive.
struct BombRoom {
  MatchWorld w;
  Client* a;
  Client* b;
  Client* c = nullptr;

  explicit BombRoom(float duration = 240, bool third = false) {
    a = &w.Join(" Ace ", {wire::mode::NORMAL, duration});
    b = &w.Join(" Bob ", {wire::mode::NORMAL, duration});
    if (third) c = &w.Join(" Cid ", {wire::mode::NORMAL, duration});
    // Alive first, so that no room change sees a team of players who have not spawned.
    for (Client* p : Players()) SetHP(*p, 100);
    w.Run(0.2f);
    Write(*a, {{wire::player::Team, ToValue(1)}});
    Write(*b, {{wire::player::Team, ToValue(2)}});
    if (c) Write(*c, {{wire::player::Team, ToValue(2)}});
    w.Run(0.2f);
  }
  std::vector<Client*> Players() const {
    std::vector<Client*> v{a, b};
    if (c) v.push_back(c);
    return v;
  }
  // The master applies health, as it does for hits.
  void SetHP(Client& who, int hp) { w.WritePlayer(*a, w.Actor(who), {{wire::player::PlayerHP, ToValue(hp)}}); }
  // A room change, as the writes that follow a death raise; the master's elimination check runs on it.
  void Poke() { w.WriteRoom(*a, {{wire::room::HowPlayer, ToValue(static_cast<int>(Players().size()))}}); }
  void PlantBomb() {
    engine::App::Scope scope(*a->app);
    a->app->CreateObject(kBomb);
    a->gs().C4on = true;
  }
  bool WaitStatus(wire::RoundStatus status, float limit = 30) {
    return w.StepUntil([&] { return b->rc()->currentGameStatus == status && a->rc()->currentGameStatus == status; },
                       limit);
  }
};

// The grace is the first seven seconds of the room's own round: 233 on the clock of the lobby's
// 240-second round, 53 on a 60-second one (the bot matches' rounds).
TEST(BombRound, NoEliminationInTheFirstSevenSecondsOfTheFirstRound) {
  for (auto [duration, clock] : {std::pair{240.0f, "03:58"}, std::pair{60.0f, "00:58"}}) {
    SCOPED_TRACE(duration);
    MatchWorld w;
    auto& a = w.Join(" Ace ", {wire::mode::NORMAL, duration});
    auto& b = w.Join(" Bob ", {wire::mode::NORMAL, duration});
    // Both in teams, nobody spawned (health -1 counts as dead): a room change in the first seconds
    // finds both teams out but declares nothing.
    Write(a, {{wire::player::Team, ToValue(1)}});
    Write(b, {{wire::player::Team, ToValue(2)}, {wire::player::PlayerHP, ToValue(-1)}});
    w.Run(1);
    w.WriteRoom(b, {{wire::room::HowPlayer, ToValue(2)}});
    w.Run(1);
    EXPECT_GT(a.rc()->currentRoundTime, duration - 7);
    EXPECT_FALSE(a.gs().TimeOff);
    EXPECT_EQ(a.rc()->roundTimeString, clock);
    w.Run(6);
    EXPECT_EQ(a.RoomInt(wire::room::GameStatus), 0);

    // Past the seventh second, the next change runs the check.
    w.WriteRoom(b, {{wire::room::HowPlayer, ToValue(2)}});
    w.Run(0.2f);
    EXPECT_TRUE(a.gs().TimeOff);
    EXPECT_EQ(a.rc()->roundTimeString, "00:00");
    // Both teams were out at one check with no bomb: the defence holds the round.
    ASSERT_TRUE(w.StepUntil([&] { return b.rc()->currentGameStatus == wire::RoundStatus::TeamAWon; }, 4));
    EXPECT_EQ(a.RoomInt(wire::room::TeamANormalScore), 1);
    // ... and the next round follows, as after any other decision.
    ASSERT_TRUE(w.StepUntil([&] { return b.rc()->currentGameStatus == wire::RoundStatus::Playing; }, 6));
    EXPECT_EQ(b.rc()->previousGameStatus, wire::RoundStatus::Playing);
    EXPECT_FALSE(a.gs().TimeOff);
  }
}

TEST(BombRound, TeamAOutWhileTheBombTicksGivesTheRoundToTeamB) {
  BombRoom r;
  r.w.Run(8);  // past the first round's grace
  r.PlantBomb();
  r.SetHP(*r.a, 0);
  r.Poke();
  ASSERT_TRUE(r.w.StepUntil([&] { return r.a->gs().TimeOff; }, 1));
  const double decided = r.w.now;
  EXPECT_FALSE(r.a->gs().C4on);
  r.w.Step();  // destroyed objects go at the end of the frame
  EXPECT_EQ(r.a->app->Find(kBomb), nullptr);
  ASSERT_TRUE(r.WaitStatus(wire::RoundStatus::TeamBWon, 5));
  EXPECT_NEAR(r.w.now - decided, 3.0, 0.15);
  EXPECT_EQ(r.a->RoomInt(wire::room::TeamBNormalScore), 1);
  EXPECT_EQ(r.a->RoomInt(wire::room::TeamANormalScore), 0);
}

TEST(BombRound, TeamBOutWhileTheBombTicksKeepsTheRoundRunning) {
  BombRoom r;
  r.w.Run(8);
  r.PlantBomb();
  r.w.Run(0.1f);
  const std::string clock = r.a->rc()->roundTimeString;
  r.SetHP(*r.b, 0);
  r.Poke();
  r.w.Run(5);
  EXPECT_EQ(r.a->RoomInt(wire::room::GameStatus), 0);
  EXPECT_FALSE(r.a->gs().TimeOff);
  EXPECT_TRUE(r.a->gs().C4on);
  EXPECT_NE(r.a->app->Find(kBomb), nullptr);
  EXPECT_EQ(r.a->rc()->roundTimeString, clock);  // the clock stands while the bomb ticks
}

TEST(BombRound, BothTeamsOutWithTheBombTickingGoesToTeamB) {
  BombRoom r;
  r.w.Run(8);
  r.PlantBomb();
  r.SetHP(*r.a, 0);
  r.SetHP(*r.b, 0);
  r.w.Run(0.1f);  // both reports are in before the next room change
  r.Poke();
  ASSERT_TRUE(r.WaitStatus(wire::RoundStatus::TeamBWon, 5));
  EXPECT_EQ(r.a->RoomInt(wire::room::TeamBNormalScore), 1);
}

TEST(BombRound, TimeOutGivesTeamATheRoundThenTheNextRoundGetsACarrier) {
  BombRoom r(20);
  ASSERT_TRUE(r.w.StepUntil([&] { return r.a->gs().TimeOff; }));
  const double timeUp = r.w.now;
  EXPECT_LT(r.a->rc()->currentRoundTime, 1);
  ASSERT_TRUE(r.WaitStatus(wire::RoundStatus::TeamAWon, 3));
  const double decided = r.w.now;
  EXPECT_NEAR(decided - timeUp, 1.0, 0.15);
  EXPECT_EQ(r.a->RoomInt(wire::room::TeamANormalScore), 1);
  for (Client* p : r.Players()) {
    EXPECT_FALSE(p->rc()->showScoreBoard);
    EXPECT_EQ(p->rc()->previousGameStatus, wire::RoundStatus::TeamAWon);
  }

  ASSERT_TRUE(r.WaitStatus(wire::RoundStatus::Playing, 6));
  EXPECT_NEAR(r.w.now - decided, 4.75, 0.15);
  // The next round's carrier came with the status, and the non-master holds it.
  auto starts = r.b->recorder->With(wire::room::GameStatus);
  ASSERT_FALSE(starts.empty());
  const auto& last = starts.back().changed;
  EXPECT_EQ(platform::GetValue<int32_t>(last, wire::room::GameStatus), 0);
  EXPECT_EQ(platform::GetValue<std::string>(last, wire::room::C4Who), std::string(" Bob "));
  EXPECT_EQ(platform::GetValue<int32_t>(last, wire::room::TeamANormalScore), 1);
  EXPECT_EQ(r.b->gs().C4Who, " Bob ");
  EXPECT_EQ(r.b->rc()->C4WHO, " Bob ");
  EXPECT_FALSE(r.a->gs().TimeOff);
  EXPECT_EQ(r.b->rc()->previousGameStatus, wire::RoundStatus::Playing);
}

TEST(BombRound, TwelveRoundWinsStartTheMatchOver) {
  BombRoom r;
  r.w.WriteRoom(*r.a, {{wire::room::TeamANormalScore, ToValue(11)},
                       {wire::room::TeamBNormalScore, ToValue(5)},
                       {wire::room::TeamAScore, ToValue(7)},
                       {wire::room::TeamBScore, ToValue(4)}});
  r.w.WritePlayer(*r.a, r.w.Actor(*r.b), {{wire::player::Kills, ToValue(3)}, {wire::player::Deaths, ToValue(2)}});
  r.w.Run(0.2f);
  r.SetHP(*r.b, 0);
  r.Poke();
  ASSERT_TRUE(r.WaitStatus(wire::RoundStatus::TeamAWon, 5));
  EXPECT_EQ(r.a->RoomInt(wire::room::TeamANormalScore), 12);
  ASSERT_TRUE(r.WaitStatus(wire::RoundStatus::Playing, 6));
  r.w.Run(0.5f);
  for (const char* key :
       {wire::room::TeamANormalScore, wire::room::TeamBNormalScore, wire::room::TeamAScore, wire::room::TeamBScore})
    EXPECT_EQ(r.b->RoomInt(key), 0) << key;
  // One reset write, with the carrier.
  int resets = 0;
  for (const auto& e : r.b->recorder->With(wire::room::TeamBNormalScore))
    if (platform::GetValue<int32_t>(e.changed, wire::room::TeamBNormalScore) == 0) {
      ++resets;
      EXPECT_EQ(platform::GetValue<std::string>(e.changed, wire::room::C4Who), std::string(" Bob "));
    }
  EXPECT_EQ(resets, 1);
  auto bob = r.b->rooms->GetPlayer(r.w.Actor(*r.b));
  EXPECT_EQ(bob->Get<int32_t>(wire::player::Kills), 0);
  EXPECT_EQ(bob->Get<int32_t>(wire::player::Deaths), 0);
}

TEST(BombRound, TheCarrierIsAdoptedWhenPublishedOnly) {
  BombRoom r(240, true);
  // Nobody was in team B at the start: the master draws a carrier once team B has players.
  size_t repairs = 0;
  for (const auto& t : r.a->app->log.Texts()) repairs += t == "C4 Who missing, setting it again" ? 1 : 0;
  EXPECT_EQ(repairs, 1u);
  const std::string carrier = r.a->gs().C4Who;
  ASSERT_TRUE(carrier == " Bob " || carrier == " Cid ") << carrier;
  EXPECT_EQ(r.c->gs().C4Who, carrier);
  EXPECT_EQ(r.b->gs().C4Who, carrier);

  // A planted bomb clears the carrier on every client; unrelated room changes do not bring it back.
  r.c->gs().C4Who = "";
  r.Poke();
  r.w.Run(0.2f);
  EXPECT_EQ(r.c->gs().C4Who, "");
  EXPECT_EQ(r.c->rc()->C4WHO, carrier);

  // The next round publishes its carrier and everybody takes it.
  r.w.Run(7);
  r.SetHP(*r.b, 0);
  r.SetHP(*r.c, 0);
  r.w.Run(0.1f);
  r.Poke();
  ASSERT_TRUE(r.WaitStatus(wire::RoundStatus::TeamAWon, 5));
  ASSERT_TRUE(r.WaitStatus(wire::RoundStatus::Playing, 6));
  const std::string next = r.a->gs().C4Who;
  EXPECT_FALSE(next.empty());
  EXPECT_EQ(r.c->gs().C4Who, next);
  EXPECT_EQ(r.b->gs().C4Who, next);
}

TEST(Repairs, AMissingReferenceTimeIsWrittenAgain) {
  MatchWorld w;
  auto& a = w.Join(" Ace ", {wire::mode::NORMAL, 240});
  auto& b = w.Join(" Bob ", {wire::mode::NORMAL, 240});
  w.Run(0.5f);
  w.WriteRoom(a, {{wire::room::ReferenceTime, ToValue(nullptr)}});
  ASSERT_TRUE(w.StepUntil([&] { return a.room().count(wire::room::ReferenceTime) == 0; }, 1));
  ASSERT_TRUE(w.StepUntil([&] { return a.room().count(wire::room::ReferenceTime) == 1; }, 1));
  w.Run(0.5f);
  auto ref = platform::GetValue<float>(a.room(), wire::room::ReferenceTime);
  ASSERT_TRUE(ref);
  EXPECT_NEAR(*ref, w.Clock(a), 1.0);
  EXPECT_FLOAT_EQ(b.rc()->referenceTime, *ref);
  size_t lines = 0;
  for (const auto& l : a.app->log.lines())
    lines += l.level == engine::LogLevel::Info && l.text == "Reference time missing, setting it again" ? 1 : 0;
  EXPECT_EQ(lines, 1u);
  EXPECT_FALSE(b.app->log.Contains("Reference time missing, setting it again"));  // the master's job only
}

TEST(MasterHandOver, AMasterLeavingDuringTheRoundEndWaitDoesNotStallTheRoom) {
  BombRoom r(240, true);
  r.w.Run(8);
  r.SetHP(*r.b, 0);
  r.SetHP(*r.c, 0);
  r.w.Run(0.1f);
  r.Poke();
  ASSERT_TRUE(r.WaitStatus(wire::RoundStatus::TeamAWon, 5));
  const double decided = r.w.now;
  {
    engine::App::Scope scope(*r.a->app);
    r.a->rooms->LeaveRoom();
  }
  ASSERT_TRUE(r.w.StepUntil([&] { return r.b->rooms->isMasterClient(); }, 3));
  // The new master starts the next round shortly after the wait the former master would have kept.
  ASSERT_TRUE(r.w.StepUntil([&] { return r.c->rc()->currentGameStatus == wire::RoundStatus::Playing; }, 8));
  EXPECT_NEAR(r.w.now - decided, RoomController::kRoundEndWait + RoomController::kRoundEndTakeOver, 0.2);
  EXPECT_EQ(r.b->rc()->previousGameStatus, wire::RoundStatus::Playing);
  EXPECT_EQ(r.c->rc()->previousGameStatus, wire::RoundStatus::Playing);
  const std::string carrier = r.b->gs().C4Who;
  EXPECT_TRUE(carrier == " Bob " || carrier == " Cid ") << carrier;
  EXPECT_EQ(r.c->gs().C4Who, carrier);
  // Written once, not on every physics step.
  r.w.Run(1);
  size_t starts = 0;
  for (const auto& e : r.c->recorder->With(wire::room::GameStatus))
    starts += platform::GetValue<int32_t>(e.changed, wire::room::GameStatus) == 0 && r.w.now - e.at < 3 ? 1 : 0;
  EXPECT_EQ(starts, 1u);
}

TEST(MasterHandOver, TheNewMasterCarriesOnAndTheLeaverGoesToTheMenu) {
  MatchWorld w;
  auto& a = w.Join(" Ace ", {wire::mode::TDM, 20});
  auto& b = w.Join(" Bob ", {wire::mode::TDM, 20});
  auto& c = w.Join(" Cid ", {wire::mode::TDM, 20});
  w.Run(3);
  {
    engine::App::Scope scope(*a.app);
    a.rooms->LeaveRoom();
  }
  ASSERT_TRUE(w.StepUntil([&] { return b.rooms->isMasterClient(); }, 3));
  w.Run(0.1f);
  EXPECT_EQ(a.app->scenes.activeSceneIndex(), 1);
  for (auto* p : {&b, &c}) {
    ASSERT_FALSE(p->rc()->actionReports.empty());
    EXPECT_EQ(p->rc()->actionReports.back().middleText, " Ace left the game");
  }
  // The match still ends on time, decided by the new master.
  ASSERT_TRUE(w.StepUntil([&] { return c.rc()->currentGameStatus != wire::RoundStatus::Playing; }, 20));
  EXPECT_EQ(b.RoomInt(wire::room::GameStatus), wire::Number(wire::RoundStatus::DrawOrFfaWinner));
  ASSERT_TRUE(w.StepUntil([&] { return c.rc()->currentGameStatus == wire::RoundStatus::Playing; }, 6));
}

}  // namespace
