// The room's rights as decisions on names and tables (RoomRights), and the budgets' buckets.
#include <gtest/gtest.h>

#include "server/rooms/RelayBudgets.hpp"
#include "server/rooms/RoomRights.hpp"

namespace sr = server::rooms;
namespace pr = protocol::rooms;

namespace {
// Rights the three RoomRights tests share. A key in masterPlayerKeys lists the values an owner may
// still write itself: 0 for Kills and Deaths, -1 for PlayerHP. Team is the player key a team is
// read from, and C4Who is a room key kept for team 2.
sr::RightsConfig MatchRights() {
  sr::RightsConfig c;
  c.masterPlayerKeys = {{"Kills", {0}}, {"Deaths", {0}}, {"PlayerHP", {-1}}};
  c.rpcRules = {{"KillPlayer", sr::CallRule::Master}, {"FireRemoteRPC", sr::CallRule::Owner}};
  c.viewsPerTemplate = {{"Player", 1}};
  c.teamKey = "Team";
  c.teamRoomKeys = {{"C4Who", 2}};
  return c;
}
}  // namespace

TEST(RoomRights, CallsByRuleAndSender) {
  const sr::RightsConfig config = MatchRights();
  const sr::RoomRights rights(config);
  struct Case {
    const char* method;
    bool master, controls, allowed;
  };
  // Each listed method is tried once with only the flag its rule asks for and once with only the
  // other, so being master does not satisfy an Owner rule, nor control a Master one.
  const Case cases[] = {
      {"KillPlayer", true, false, true},      {"KillPlayer", false, true, false},
      {"FireRemoteRPC", false, true, true},   {"FireRemoteRPC", true, false, false},
      {"SendChatRemote", false, false, true},  // not listed: anyone (rpcUnlisted)
  };
  for (const auto& c : cases)
    EXPECT_EQ(rights.MayCall(c.method, c.master, c.controls), c.allowed)
        << c.method << " master " << c.master << " controls " << c.controls;
}

TEST(RoomRights, AnOwnerWritesOnlyTheValuesItMayOfTheMastersKeys) {
  const sr::RightsConfig config = MatchRights();
  const sr::RoomRights rights(config);
  struct Case {
    pr::Table changes;
    const char* denied;  // null: the owner may write it
  };
  // Team and Ping are not among the master's keys, so any value passes. One bad value is enough to
  // deny a whole table, as with PlayerHP 100 beside a harmless Team. 0.0f is denied although it
  // equals 0, so the type counts as well as the number.
  const Case cases[] = {
      {{{"Kills", 0}, {"Deaths", 0}, {"Team", 0}, {"PlayerHP", -1}, {"Ping", 40}}, nullptr},  // the scene start
      {{{"Team", 2}, {"PlayerHP", -1}}, nullptr},
      {{{"Kills", 50}}, "Kills"},
      {{{"Team", 1}, {"PlayerHP", 100}}, "PlayerHP"},
      {{{"Deaths", 0.0f}}, "Deaths"},  // not a whole number
      {{{"Kills", pr::Null{}}}, "Kills"},
  };
  for (const auto& c : cases) {
    // Points at the offending key, or is null when the owner may write the whole table, hence the
    // null test before it is compared.
    const std::string* denied = rights.DeniedOwnerKey(c.changes);
    if (c.denied)
      EXPECT_TRUE(denied && *denied == c.denied) << pr::ToString(c.changes);
    else
      EXPECT_EQ(denied, nullptr) << pr::ToString(c.changes);
  }
  EXPECT_EQ(rights.ViewCap("Player"), 1u);
  // A template without an entry gets the largest size_t, which works as no cap.
  EXPECT_EQ(rights.ViewCap("Grenade"), SIZE_MAX);
}

TEST(RoomRights, TeamKeysReachTheirTeamAndTheMaster) {
  const sr::RightsConfig config = MatchRights();
  const sr::RoomRights rights(config);
  const pr::Table room = {{"C4Who", std::string("Bot3")}, {"GameStatus", 0}};
  EXPECT_EQ(rights.TeamOf({{"Team", 2}}), 2);
  // A team stored as text counts as no team, the same 0 as a missing key.
  EXPECT_EQ(rights.TeamOf({{"Team", std::string("2")}}), 0);
  EXPECT_EQ(rights.TeamOf({}), 0);
  EXPECT_EQ(rights.Visible(room, 2, false), room);
  EXPECT_EQ(rights.Visible(room, 1, true), room);
  EXPECT_EQ(rights.Visible(room, 1, false), (pr::Table{{"GameStatus", 0}}));
  EXPECT_EQ(rights.Visible(room, 0, false), (pr::Table{{"GameStatus", 0}}));
  // Joining team 2 brings the carrier; leaving it takes it away; becoming master brings it too.
  EXPECT_EQ(rights.VisibilityChange(room, 0, false, 2, false), (pr::Table{{"C4Who", std::string("Bot3")}}));
  // The change is a table to apply over what the player already has: Null takes a key away, and
  // GameStatus, visible before and after, is left out.
  EXPECT_EQ(rights.VisibilityChange(room, 2, false, 1, false), (pr::Table{{"C4Who", pr::Null{}}}));
  EXPECT_EQ(rights.VisibilityChange(room, 1, false, 1, true), (pr::Table{{"C4Who", std::string("Bot3")}}));
  // Team 2 already saw C4Who, so becoming master adds nothing.
  EXPECT_TRUE(rights.VisibilityChange(room, 2, false, 2, true).empty());
}

TEST(RelayBudgets, ABucketHoldsItsBurstAndRefillsAtItsRate) {
  sr::TokenBucket bucket;
  const sr::Budget budget{10, 1000};  // 10 a second, 1000 bytes a second
  int taken = 0;
  // The bucket starts full with 10 × 2.0 = 20 messages and 1000 × 2.0 = 2000 bytes. Twenty takes
  // use only 200 bytes, so the message count is what runs out.
  for (int i = 0; i < 100; ++i) taken += bucket.Take(budget, 2.0, 10, 0.0);
  EXPECT_EQ(taken, 20) << "two seconds' worth at once";
  // Only half a message has come back by now; the refused take must not use it up, or the next one
  // would fail too.
  EXPECT_FALSE(bucket.Take(budget, 2.0, 10, 0.05));
  EXPECT_TRUE(bucket.Take(budget, 2.0, 10, 0.1)) << "one more a tenth of a second later";
  // A message larger than the bucket passes from a full bucket and leaves it in debt.
  EXPECT_TRUE(bucket.Take(budget, 2.0, 5000, 10.0));
  // 2000 - 5000 leaves -3000 bytes at 10.0; two seconds repay 2000, and by 13.5 the balance is
  // +500.
  EXPECT_FALSE(bucket.Take(budget, 2.0, 1, 12.0)) << "still 1000 bytes in debt";
  EXPECT_TRUE(bucket.Take(budget, 2.0, 1, 13.5));

  sr::RightsConfig config;
  config.budgets.callsPerSecond = {{"SendChatRemote", 1}};
  sr::RelayBudgets budgets(&config);
  int chats = 0;
  for (int i = 0; i < 10; ++i) chats += budgets.AdmitCall("SendChatRemote", 0.0);
  // All ten come at time 0, so a limit of 1 a second lets through two seconds' worth.
  EXPECT_EQ(chats, 2);
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(budgets.AdmitCall("Other", 0.0)) << "a name without a limit";
  for (int i = 0; i < 1000; ++i) EXPECT_TRUE(budgets.Admit(sr::RelayKind::Streams, 100, 0.0)) << "no budget set";
  EXPECT_NE(budgets.PeaksText().find("streams 1000 (100000 B)"), std::string::npos) << budgets.PeaksText();
  // Only the two admitted chat calls are counted, not the ten tried.
  EXPECT_NE(budgets.PeaksText().find("SendChatRemote 2"), std::string::npos) << budgets.PeaksText();
}
