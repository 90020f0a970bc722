// Cash over several clients: kill rewards with streak titles and the kill feed, the winner's
// bonus, the round-win bonus and the match-end reset, purchases and the display's fade.
#include <cmath>

#include "MatchWorld.hpp"
#include "StandInPlayer.hpp"
#include "engine/audio/AudioClip.hpp"
#include "engine/audio/AudioSource.hpp"

namespace {

using matchtest::ChooseTeam;
using matchtest::Client;
using matchtest::Kill;
using matchtest::kStartCash;
using matchtest::MatchWorld;
using platform::ToValue;

bool Near(engine::Color x, engine::Color y) {
  return std::abs(x.r - y.r) < 0.02f && std::abs(x.g - y.g) < 0.02f && std::abs(x.b - y.b) < 0.02f &&
         std::abs(x.a - y.a) < 0.02f;
}

// Announcer clips and channel, as the scene sets them.
void GiveAnnouncer(Client& c) {
  engine::App::Scope scope(*c.app);
  RoomController& rc = *c.rc();
  rc.MolvekX = &c.app->CreateObject("Molvek").AddComponent<engine::AudioSource>();
  for (auto* clip : {&rc.headShot, &rc.killingSpree, &rc.DoubleKill, &rc.Hattrick, &rc.Unstoppable, &rc.MonsterKill,
                     &rc.MegaKill, &rc.UltraKill, &rc.GodLike})
    *clip = engine::AudioClip::Silent("announcer", 1);
}

struct TwoTeams {
  MatchWorld w;
  Client* a;
  Client* b;
  // `aTeam` for Ace (the master), the other team for Bob.
  TwoTeams(const char* mode, float duration, int aTeam = 1) {
    matchtest::UseStandInPlayers(w);
    a = &w.Join(" Ace ", {mode, duration});
    b = &w.Join(" Bob ", {mode, duration});
    w.Run(0.2f);
    ChooseTeam(*a, aTeam);
    ChooseTeam(*b, 3 - aTeam);
    EXPECT_TRUE(w.StepUntil([&] { return a->rc()->ourPlayer && b->rc()->ourPlayer; }, 6));
    w.Run(0.2f);
  }
};

TEST(KillCash, TheStreakNamesEveryKillAndTheFeedShowsIt) {
  TwoTeams r(wire::mode::TDM, 600);
  GiveAnnouncer(*r.a);
  RoomController& ra = *r.a->rc();
  EXPECT_EQ(ra.GetCash(), kStartCash);

  Kill(r.w, *r.a, *r.b, *r.a, "AK47", 1);
  EXPECT_EQ(ra.KilledAddTmp, "KillingSpree");
  EXPECT_EQ(ra.scoreToAddTmp, "200");
  EXPECT_EQ(ra.GetCash(), kStartCash + 200);
  EXPECT_EQ(ra.MolvekX->clip, ra.killingSpree);
  EXPECT_TRUE(ra.MolvekX->isPlaying());
  EXPECT_TRUE(Near(ra.currentTotalCashColor, ra.addingColor));  // the fade has just begun
  EXPECT_TRUE(Near(ra.currentKilledColor, ra.KillingSpreeColor));
  EXPECT_EQ(ra.currentKilledOutColor, ra.HeadShotOut);
  EXPECT_TRUE(ra.addingKillCash);
  r.w.Run(0.2f);
  for (Client* c : {r.a, r.b}) {
    const auto& line = c->rc()->actionWeaponsReports.back();
    EXPECT_EQ(line.leftText, " Ace ");
    EXPECT_EQ(line.middleText, std::string(15, ' ') + "[AK47]");
    EXPECT_EQ(line.rightText, " Bob ");
    EXPECT_EQ(line.leftTextColor, c->gs().teamAColor);
    EXPECT_EQ(line.rightTextColor, c->gs().teamBColor);
  }

  Kill(r.w, *r.a, *r.b, *r.a, "AK47", 0);
  EXPECT_EQ(ra.KilledAddTmp, "DoubleKill");
  EXPECT_EQ(ra.scoreToAddTmp, "250");
  EXPECT_EQ(ra.GetCash(), kStartCash + 450);
  EXPECT_EQ(ra.MolvekX->clip, ra.DoubleKill);
  r.w.Run(0.2f);
  EXPECT_EQ(r.b->rc()->actionWeaponsReports.back().middleText, std::string(15, ' ') + "[AK47]Hd");

  const char* titles[] = {"Hattrick", "Unstoppable", "MonsterKill", "MegaKill", "UltraKill", "GodLike", "GodLike"};
  for (const char* title : titles) {
    engine::App::Scope scope(*r.a->app);
    ra.AddKillCash(2);
    EXPECT_EQ(ra.KilledAddTmp, title);
  }
  EXPECT_EQ(ra.MolvekX->clip, ra.GodLike);
  EXPECT_EQ(ra.ourPlayer->KillSay, 10);
  EXPECT_EQ(ra.GetCash(), kStartCash + 450 + 7 * 200);

  // The display fades back to the HUD's colour.
  ASSERT_TRUE(r.w.StepUntil([&] { return !ra.addingKillCash; }, 20));
  EXPECT_EQ(ra.currentTotalCashColor, r.a->gs().HUDColor);
  EXPECT_EQ(ra.currentAddingCashColor.a, 0);
  EXPECT_EQ(ra.currentKilledColor.a, 0);
}

TEST(KillCash, BonusesPurchasesAndKillsWithoutAnOwnPlayer) {
  MatchWorld w;
  matchtest::UseStandInPlayers(w);
  auto& a = w.Join(" Ace ", {wire::mode::TDM, 600});
  RoomController& ra = *a.rc();
  engine::App::Scope scope(*a.app);
  ra.AddKillCash(1);  // no own object: no streak, no reward
  EXPECT_EQ(ra.GetCash(), kStartCash);
  ra.AddKillCash(-2);
  EXPECT_EQ(ra.GetCash(), kStartCash);
  ra.AddKillCash(-1);  // the winner's bonus
  EXPECT_EQ(ra.GetCash(), kStartCash + 500);
  EXPECT_EQ(ra.scoreToAddTmp, "500");
  EXPECT_EQ(ra.KilledAddTmp, "");

  ra.Charge(650);
  EXPECT_EQ(ra.GetCash(), kStartCash + 500 - 650);
  EXPECT_EQ(ra.scoreToAddTmp, "650");
  EXPECT_EQ(ra.currentTotalCashColor, ra.substractingColor);
  // A section without a price changes nothing but the colours.
  ra.SubstractCash(7);
  EXPECT_EQ(ra.GetCash(), kStartCash + 500 - 650);
  EXPECT_EQ(ra.scoreToAddTmp, "");
  EXPECT_EQ(ra.currentAddingCashColor, ra.substractingColor);
}

TEST(WinnerBonus, TheFfaWinnerGetsItOnceAndTheWinnerIsClearedForTheNextMatch) {
  MatchWorld w;
  matchtest::UseStandInPlayers(w);
  auto& a = w.Join(" Ace ", {wire::mode::FFA, 10, 25});
  auto& b = w.Join(" Bob ", {wire::mode::FFA, 10, 25});
  ChooseTeam(a, 1);
  ChooseTeam(b, 1);
  w.WritePlayer(a, w.Actor(b), {{wire::player::Kills, ToValue(4)}});
  ASSERT_TRUE(w.StepUntil([&] { return b.rc()->currentGameStatus == wire::RoundStatus::DrawOrFfaWinner; }, 15));
  ASSERT_TRUE(b.rc()->winningPlayer && b.rc()->winningPlayer->isLocal());
  w.Run(0.3f);
  EXPECT_EQ(b.rc()->GetCash(), kStartCash);
  w.Run(0.1f);
  EXPECT_EQ(b.rc()->GetCash(), kStartCash + 500);
  EXPECT_EQ(b.rc()->scoreToAddTmp, "500");
  EXPECT_EQ(a.rc()->GetCash(), kStartCash);

  ASSERT_TRUE(w.StepUntil(
      [&] {
        return b.rc()->currentGameStatus == wire::RoundStatus::Playing &&
               a.rc()->currentGameStatus == wire::RoundStatus::Playing;
      },
      6));
  for (Client* c : {&a, &b}) {
    EXPECT_EQ(c->rc()->winningPlayer, nullptr);
    EXPECT_FALSE(c->room().count(wire::room::WinningPlayer));
  }
  w.Run(1);
  EXPECT_EQ(b.rc()->GetCash(), kStartCash + 500);
  EXPECT_TRUE(b.rc()->ourPlayer);  // everybody is back in
}

TEST(RoundWinBonus, PaidAtElevenWinsNotWithTheTwelfthThenTheStartCashReturns) {
  // Bob (team A, not the master) wins rounds against the master Ace.
  TwoTeams r(wire::mode::NORMAL, 240, 2);
  RoomController& rb = *r.b->rc();
  r.w.WriteRoom(*r.a, {{wire::room::TeamANormalScore, ToValue(10)}});
  r.w.Run(0.2f);
  Kill(r.w, *r.a, *r.a, *r.b, "AK47", 1);  // no grace once a round has been won
  EXPECT_EQ(rb.GetCash(), kStartCash + 200);
  ASSERT_TRUE(r.w.StepUntil([&] { return rb.CashOn; }, 5));
  EXPECT_EQ(rb.teamANormalScore, 11);
  EXPECT_EQ(r.b->gs().WinTeam, "Counter");
  EXPECT_EQ(rb.scoreToAddTmp, "250");
  EXPECT_EQ(rb.GetCash(), kStartCash + 450);
  EXPECT_EQ(r.a->rc()->GetCash(), kStartCash);  // the losers get nothing
  r.w.Run(1);
  EXPECT_EQ(rb.GetCash(), kStartCash + 450);  // once a round

  // The next round clears the flag; its win brings team A to 12 and pays no bonus.
  ASSERT_TRUE(r.w.StepUntil([&] { return rb.ourPlayer && r.a->rc()->ourPlayer; }, 6));
  EXPECT_FALSE(rb.CashOn);
  Kill(r.w, *r.a, *r.a, *r.b, "AK47", 1);
  EXPECT_EQ(rb.GetCash(), kStartCash + 650);
  ASSERT_TRUE(r.w.StepUntil([&] { return r.b->gs().WinTeam == "Counter"; }, 5));
  const double won = r.w.now;
  EXPECT_EQ(rb.teamANormalScore, 12);
  EXPECT_TRUE(rb.SwitchTeam);
  r.w.Run(0.5f);
  EXPECT_FALSE(rb.CashOn);
  EXPECT_EQ(rb.GetCash(), kStartCash + 650);

  // Two seconds after the twelfth win was seen, the start cash is back.
  ASSERT_TRUE(r.w.StepUntil([&] { return rb.GetCash() == kStartCash; }, 3));
  EXPECT_NEAR(r.w.now - won, 2.0, 0.1);
}

}  // namespace
