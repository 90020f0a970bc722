// The cash tables: kill rewards and streak titles, the round-win bonus and the match-end reset,
// and the kill feed texts of a kill.
#include <gtest/gtest.h>

#include <string>

#include "match/CashRules.hpp"
#include "match/KillReport.hpp"

namespace {

using A = CashRules::Announcer;

// One kill and the reward expected for it. bodyPart 0 is the head, the other values in the table
// are body and limbs. killsBefore is the streak count handed in, and 1 or less, even -3, still
// earns the first title.
struct RewardCase {
  int killsBefore, bodyPart;
  std::string title;
  A clip;
  // Depends on the body part alone: 250 for the head and 200 otherwise, however long the streak
  // is.
  int amount;
};

// A head hit changes the title only while the streak is at its start: 1 with part 0 gives
// HeadShoot, but 2 with part 0 gives DoubleKill and still pays 250. From 8 upwards the title stays
// GodLike, which the row with 40 pins down.
TEST(CashRules, KillRewardsFollowTheStreak) {
  const RewardCase cases[] = {
      {1, 1, "KillingSpree", A::KillingSpree, 200},
      {1, 2, "KillingSpree", A::KillingSpree, 200},
      {1, 0, "HeadShoot", A::HeadShot, 250},
      {0, 0, "HeadShoot", A::HeadShot, 250},
      {-3, 1, "KillingSpree", A::KillingSpree, 200},
      {2, 0, "DoubleKill", A::DoubleKill, 250},
      {2, 1, "DoubleKill", A::DoubleKill, 200},
      {3, 2, "Hattrick", A::Hattrick, 200},
      {4, 1, "Unstoppable", A::Unstoppable, 200},
      {5, 0, "MonsterKill", A::MonsterKill, 250},
      {6, 1, "MegaKill", A::MegaKill, 200},
      {7, 1, "UltraKill", A::UltraKill, 200},
      {8, 1, "GodLike", A::GodLike, 200},
      {8, 0, "GodLike", A::GodLike, 250},
      {40, 2, "GodLike", A::GodLike, 200},
  };
  for (const auto& c : cases) {
    const auto r = CashRules::ForKill(c.killsBefore, c.bodyPart);
    EXPECT_EQ(r.title, c.title) << c.killsBefore << "/" << c.bodyPart;
    EXPECT_EQ(r.clip, c.clip) << c.killsBefore << "/" << c.bodyPart;
    EXPECT_EQ(r.amount, c.amount) << c.killsBefore << "/" << c.bodyPart;
  }
}

// Teams are given as wire numbers, 1 for A, 2 for B and 0 for none. The wins are the counts after
// the round just won, so 12 means this win was the twelfth.
struct BonusCase {
  int winner, meTeam;
  bool paid;
  int aWins, bWins;
  bool due;
};

// The limit is an exact match: with team A winning, 11:2 pays, 12:2 does not and 13:2 pays again.
// The rows with team 0 on either side keep a missing winner or a spectator from counting as a
// match.
TEST(CashRules, RoundWinBonusGoesToTheWinnersOnceAndNotWithTheLastWin) {
  const BonusCase cases[] = {
      {1, 1, false, 3, 2, true},  {2, 2, false, 3, 2, true},   {1, 2, false, 3, 2, false},  // losers get nothing
      {2, 1, false, 3, 2, false}, {0, 1, false, 3, 2, false},  {1, 0, false, 3, 2, false},  // spectator
      {1, 1, true, 3, 2, false},                                                            // paid this round
      {1, 1, false, 11, 2, true}, {1, 1, false, 12, 2, false}, {2, 2, false, 5, 12, false}, {1, 1, false, 13, 2, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CashRules::RoundWinBonusDue(wire::ToTeam(c.winner), wire::ToTeam(c.meTeam), c.paid, c.aWins, c.bWins),
              c.due)
        << c.winner << " " << c.meTeam << " " << c.paid << " " << c.aWins << ":" << c.bWins;
}

TEST(CashRules, StartCashReturnsOnceWhenATeamShowsTwelveWins) {
  EXPECT_TRUE(CashRules::MatchEndCashDue(false, 12, 3, wire::Team::A));
  EXPECT_TRUE(CashRules::MatchEndCashDue(false, 3, 12, wire::Team::A));
  // The result does not depend on which side won, so at 3:12 the losing team A and the winning
  // team B both get the start cash back.
  EXPECT_TRUE(CashRules::MatchEndCashDue(false, 3, 12, wire::Team::B));
  EXPECT_FALSE(CashRules::MatchEndCashDue(true, 12, 3, wire::Team::A));  // already seen
  EXPECT_FALSE(CashRules::MatchEndCashDue(false, 11, 3, wire::Team::A));
  // Only a count of exactly twelve triggers the reset, so a client that first sees 13 gets none.
  EXPECT_FALSE(CashRules::MatchEndCashDue(false, 13, 3, wire::Team::A));
  EXPECT_FALSE(CashRules::MatchEndCashDue(false, 12, 3, wire::Team::None));  // no team chosen
}

struct ReportCase {
  const char* what;
  std::string victim;
  int victimTeam;
  // A self-inflicted death replaces the victim's name with two spaces, so " Ace " must not appear
  // in the expected report.
  bool self;
  std::string weapon;
  int bodyPart;
  KillReport report;
};

// A fall is decided by kFallPart before the weapon is used: the last row passes AK47, yet the text
// is [SK] and the team is None. Only part 0 adds Hd after the bracket.
TEST(KillReport, TextsOfEachKind) {
  // The leading blanks are part of the compared text, and a fall takes 22 where a weapon takes 15.
  const std::string in15(15, ' '), in22(22, ' ');
  const ReportCase cases[] = {
      {"weapon, body", " Bob ", 2, false, "AK47", 1, {" Bob ", in15 + "[AK47]", wire::Team::B}},
      {"weapon, limbs", " Bob ", 2, false, "AK47", 2, {" Bob ", in15 + "[AK47]", wire::Team::B}},
      {"weapon, head", " Bob ", 1, false, "M4A1", 0, {" Bob ", in15 + "[M4A1]Hd", wire::Team::A}},
      {"grenade", " Bob ", 2, false, "GRENADE", 2, {" Bob ", in15 + "[GRENADE]", wire::Team::B}},
      {"own bomb", " Ace ", 2, true, "C4", 2, {"  ", in15 + "[C4]", wire::Team::B}},
      {"fall", " Ace ", 1, true, "AK47", KillReport::kFallPart, {"  ", in22 + "[SK]", wire::Team::None}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(KillReport::For(c.victim, wire::ToTeam(c.victimTeam), c.self, c.weapon, c.bodyPart), c.report) << c.what;
}

}  // namespace
