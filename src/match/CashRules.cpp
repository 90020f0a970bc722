/*
 * Decides cash rewards from the arguments alone, so the caller must keep the streak counter and
 * the paid and seen flags.
 */
#include "match/CashRules.hpp"

CashRules::KillReward CashRules::ForKill(int killsBefore, int bodyPart) {
  const bool head = bodyPart == kHeadPart;
  const int amount = head ? 250 : 200;
  // A counter of 1 or less reaches the last return; 3 with body part 0 gives Hattrick and 250.
  switch (killsBefore) {
    case 2:
      return {"DoubleKill", Announcer::DoubleKill, amount};
    case 3:
      return {"Hattrick", Announcer::Hattrick, amount};
    case 4:
      return {"Unstoppable", Announcer::Unstoppable, amount};
    case 5:
      return {"MonsterKill", Announcer::MonsterKill, amount};
    case 6:
      return {"MegaKill", Announcer::MegaKill, amount};
    case 7:
      return {"UltraKill", Announcer::UltraKill, amount};
    default:
      break;
  }
  if (killsBefore >= 8) return {"GodLike", Announcer::GodLike, amount};
  return head ? KillReward{"HeadShoot", Announcer::HeadShot, amount}
              : KillReward{"KillingSpree", Announcer::KillingSpree, amount};
}

bool CashRules::RoundWinBonusDue(wire::Team winnerTeam, wire::Team meTeam, bool paid, int teamAWins, int teamBWins) {
  // Without InTeam, no winner and no team would compare equal as None and count as ours.
  const bool ours = wire::InTeam(winnerTeam) && winnerTeam == meTeam;
  return ours && !paid && teamAWins != kWinsToEndMatch && teamBWins != kWinsToEndMatch;
}

// At 12:7 the round bonus is off, and for a player in a team this stays due until seen is true.
bool CashRules::MatchEndCashDue(bool seen, int teamAWins, int teamBWins, wire::Team meTeam) {
  return !seen && (teamAWins == kWinsToEndMatch || teamBWins == kWinsToEndMatch) && wire::InTeam(meTeam);
}
