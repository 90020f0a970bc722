#pragma once
// The cash rules that are tables: a kill's reward with its streak title and announcer clip, and
// when the round-win bonus and the match-end cash reset are due. Pure, and tested with their tables.
#include "match/Wire.hpp"

struct CashRules {
  // The announcer clip of a streak title (the round controller holds the clips).
  enum class Announcer {
    HeadShot,
    KillingSpree,
    DoubleKill,
    Hattrick,
    Unstoppable,
    MonsterKill,
    MegaKill,
    UltraKill,
    GodLike
  };

  struct KillReward {
    const char* title;
    Announcer clip;
    int amount;
  };

  static constexpr int kHeadPart = 0;          // body parts: 0 head, 1 torso, 2 limbs
  static constexpr int kWinnerBonusPart = -1;  // AddKillCash's "body part" of the winner's bonus
  static constexpr int kWinnerBonus = 500;
  static constexpr int kRoundWinBonus = 250;
  static constexpr int kWinsToEndMatch = 12;  // round wins that end a "NORMAL" match
  static constexpr float kWinnerBonusDelay = 0.35f;
  static constexpr float kMatchEndCashDelay = 2;

  // The reward of a kill. `killsBefore` is the streak counter before it: 1 after a spawn or a
  // death, one more after each kill. Head shots pay 250, other parts 200; the title comes from
  // the streak, and only the first kill's title depends on the body part.
  static KillReward ForKill(int killsBefore, int bodyPart);

  // The round-win bonus ("NORMAL"): the round's winner (none, A or B) is the team the local player
  // chose, it is unpaid this round, and neither team shows the match's last win yet.
  static bool RoundWinBonusDue(wire::Team winnerTeam, wire::Team meTeam, bool paid, int teamAWins, int teamBWins);

  // The start cash comes back once a team shows exactly the match's last win, for a player in a team.
  static bool MatchEndCashDue(bool seen, int teamAWins, int teamBWins, wire::Team meTeam);
};
