// The mode table: each lobby mode found by name, its answers, and its time-up decision.
#include <gtest/gtest.h>

#include <string>

#include "match/modes/GameMode.hpp"

namespace {

using modes::TimeUp;
using wire::RoundStatus;
using wire::Team;

// KillScoreKey may return null, which std::string cannot be built from. Turning both sides into
// strings also makes the comparison one of text rather than of pointer addresses.
std::string Key(const char* key) { return key ? key : "(none)"; }

// Find returns a usable mode even for an empty or unknown name. That mode answers no to each
// question and has no score key, so nothing is counted before the mode has been read.
TEST(GameModes, EachModeAnswersAsItsRulesSay) {
  struct {
    const char* name;
    bool teams, freeForAll, bombRounds, killLimit;
    // Null where a kill raises no team counter.
    const char* teamAKill;
  } rows[] = {
      {"NORMAL", true, false, true, false, wire::room::TeamAScore},
      {"TDM", true, false, false, false, wire::room::TeamAScore},
      {"FFA", false, true, false, true, nullptr},
      {"", false, false, false, false, nullptr},        // not read yet
      {"normal", false, false, false, false, nullptr},  // names are exact
  };
  for (const auto& r : rows) {
    const modes::GameMode& m = modes::Find(r.name);
    EXPECT_EQ(m.teams(), r.teams) << r.name;
    EXPECT_EQ(m.freeForAll(), r.freeForAll) << r.name;
    EXPECT_EQ(m.bombRounds(), r.bombRounds) << r.name;
    EXPECT_EQ(m.EndsAtKillLimit(), r.killLimit) << r.name;
    EXPECT_EQ(Key(m.KillScoreKey(Team::A)), Key(r.teamAKill)) << r.name;
    // A killer without a team must not raise a team counter, whatever the mode.
    EXPECT_EQ(m.KillScoreKey(Team::None), nullptr) << r.name;
  }
  EXPECT_EQ(Key(modes::Find("TDM").KillScoreKey(Team::B)), "TeamBScore");
  EXPECT_EQ(modes::Find("FFA").name(), "FFA");
}

// The first argument says that a bomb ticks, the second that the round is decided. Either one
// stops NORMAL, while TDM and FFA run on even with both set.
TEST(GameModes, TheClockStopsOnlyInBombRoundsWhileABombTicksOrOnceDecided) {
  EXPECT_TRUE(modes::Find("NORMAL").ClockRuns(false, false));
  EXPECT_FALSE(modes::Find("NORMAL").ClockRuns(true, false));
  EXPECT_FALSE(modes::Find("NORMAL").ClockRuns(false, true));
  EXPECT_TRUE(modes::Find("TDM").ClockRuns(true, true));
  EXPECT_TRUE(modes::Find("FFA").ClockRuns(true, true));
  EXPECT_FALSE(modes::Find("").ClockRuns(false, false));
}

// NORMAL ignores the two scores, so 0:5 still goes to team A, and it ends the round rather than
// the match. TDM compares them: 9:10 is a win for B, 10:10 a draw.
TEST(GameModes, TimeUpDecisions) {
  struct {
    const char* name;
    int a, b;
    TimeUp::Action action;
    RoundStatus status;
    // Tells apart the two meanings of DrawOrFfaWinner: false for a TDM draw, true when FFA has to
    // name its top player.
    bool top;
  } rows[] = {
      {"NORMAL", 0, 5, TimeUp::Action::EndRound, RoundStatus::TeamAWon, false},  // the defence holds
      {"TDM", 9, 10, TimeUp::Action::EndMatch, RoundStatus::TeamBWon, false},
      {"TDM", 11, 10, TimeUp::Action::EndMatch, RoundStatus::TeamAWon, false},
      {"TDM", 10, 10, TimeUp::Action::EndMatch, RoundStatus::DrawOrFfaWinner, false},
      {"FFA", 0, 0, TimeUp::Action::EndMatch, RoundStatus::DrawOrFfaWinner, true},
      {"", 3, 1, TimeUp::Action::None, RoundStatus::Playing, false},
  };
  for (const auto& r : rows) {
    const TimeUp up = modes::Find(r.name).OnTimeUp(r.a, r.b);
    EXPECT_EQ(up.action, r.action) << r.name << " " << r.a << ":" << r.b;
    EXPECT_EQ(up.status, r.status) << r.name << " " << r.a << ":" << r.b;
    EXPECT_EQ(up.topPlayerWins, r.top) << r.name;
  }
}

}  // namespace
