// Whole bot matches: what every client saw must agree, kills must happen, nothing may log an error,
// the scores must reach the leaderboard, and a seed must replay the same match.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "bots/BotMatch.hpp"
#include "support/GameWorld.hpp"

namespace {

void ExpectAPlayedMatch(const bots::BotMatchSummary& s, int rounds, const std::string& printed) {
  EXPECT_TRUE(s.finished) << printed;
  EXPECT_EQ(static_cast<int>(s.rounds.size()), rounds) << printed;
  EXPECT_TRUE(s.consistent) << printed;
  EXPECT_TRUE(s.errors.empty()) << printed;
  EXPECT_EQ(s.errorLines, 0) << printed;
  EXPECT_FALSE(s.killFeed.empty()) << "no bot hit anybody\n" << printed;
  int kills = 0;
  for (const auto& p : s.players) kills += p.kills;
  EXPECT_GT(kills, 0) << printed;
  // Round wins add up to the rounds, and each result carries this match's round wins so far: the
  // round the first two bots played while the others waited to spawn is not counted in.
  EXPECT_EQ(s.teamAScore + s.teamBScore, rounds) << printed;
  int winsA = 0, winsB = 0;
  for (const auto& r : s.rounds) {
    winsA += r.status == wire::RoundStatus::TeamAWon ? 1 : 0;
    winsB += r.status == wire::RoundStatus::TeamBWon ? 1 : 0;
    EXPECT_EQ(r.teamA, winsA) << printed;
    EXPECT_EQ(r.teamB, winsB) << printed;
  }
}

TEST(BotMatch, EightBotsPlayThreeBombRoundsThroughTheRealServers) {
  gametest::Backend backend;
  gametest::Rooms rooms;
  bots::BotMatchOptions o;
  o.bots = 8;
  o.mode = "NORMAL";
  o.rounds = 3;
  o.seed = 11;
  o.rooms = "127.0.0.1:" + std::to_string(rooms.port);
  o.backend = "127.0.0.1:" + std::to_string(backend.port);
  std::ostringstream out;
  bots::BotMatch match(o);
  const bots::BotMatchSummary s = match.Run(out);
  ExpectAPlayedMatch(s, 3, out.str());

  // Every player's kills went to the leaderboard under his name.
  ASSERT_TRUE(s.scoresPosted) << out.str();
  std::map<std::string, long long> board(s.leaderboard.begin(), s.leaderboard.end());
  for (const auto& p : s.players) {
    ASSERT_TRUE(board.count(p.name)) << p.name << "\n" << out.str();
    EXPECT_EQ(board[p.name], p.kills) << p.name;
  }
}

TEST(BotMatch, TheSameSeedPlaysTheSameMatchOnTheEmbeddedServices) {
  bots::BotMatchOptions o;
  o.bots = 8;
  o.rounds = 3;
  o.seed = 5;
  std::string texts[2];
  for (std::string& text : texts) {
    std::ostringstream out;
    bots::BotMatch match(o);
    const bots::BotMatchSummary s = match.Run(out);
    ExpectAPlayedMatch(s, 3, out.str());
    text = out.str();
  }
  EXPECT_EQ(texts[0], texts[1]);
}

TEST(BotMatch, RespawningModesEndTheirMatches) {
  struct Case {
    const char* mode;
    const char* map;
  };
  for (const Case& c : {Case{"TDM", "Harbor"}, Case{"FFA", "Depot"}}) {
    SCOPED_TRACE(c.mode);
    bots::BotMatchOptions o;
    o.bots = 4;
    o.mode = c.mode;
    o.map = c.map;
    o.rounds = 1;
    o.roundSeconds = 40;
    o.postScores = false;
    std::ostringstream out;
    bots::BotMatch match(o);
    const bots::BotMatchSummary s = match.Run(out);
    EXPECT_TRUE(s.finished) << out.str();
    EXPECT_TRUE(s.consistent) << out.str();
    EXPECT_TRUE(s.errors.empty()) << out.str();
    EXPECT_FALSE(s.killFeed.empty()) << out.str();
    if (std::string(c.mode) == "FFA" && !s.rounds.empty()) {
      EXPECT_FALSE(s.rounds.front().winner.empty()) << out.str();
    }
  }
}

}  // namespace
