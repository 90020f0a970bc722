// The server's JSON config: defaults, overrides and clear errors.
#include <gtest/gtest.h>

#include <cstdlib>

#include "server/rooms/ServerConfig.hpp"

namespace sr = server::rooms;

// The repository root comes from the environment. The assert on it has to stay ahead of the path,
// because building a std::string from a null pointer is undefined.
TEST(RoomsConfig, ShippedDefaultConfigLoads) {
  const char* root = std::getenv("VANTRELL_SOURCE_DIR");
  ASSERT_NE(root, nullptr);
  auto r = sr::LoadServerConfig(std::string(root) + "/assets/rooms/server.json");
  ASSERT_TRUE(r) << r.error;
  EXPECT_FALSE(r.config.appIds.empty());
  // The match's rights: the master's keys with the owner's own values, the calls' senders, one
  // body a player, team-only carrier.
  const sr::RightsConfig& rights = r.config.rights;
  // at() throws on an absent key, so an entry dropped from the shipped file fails here instead of
  // being compared as an empty list.
  EXPECT_EQ(rights.masterPlayerKeys.at("PlayerHP"), (std::vector<int32_t>{-1}));
  EXPECT_EQ(rights.masterPlayerKeys.at("Kills"), (std::vector<int32_t>{0}));
  EXPECT_EQ(rights.rpcRules.at("KillPlayer"), sr::CallRule::Master);
  EXPECT_EQ(rights.rpcRules.at("FireRemoteRPC"), sr::CallRule::Owner);
  EXPECT_EQ(rights.rpcRules.at("DamageRemote"), sr::CallRule::Anyone);
  EXPECT_EQ(rights.viewsPerTemplate.at("Player"), 1u);
  EXPECT_EQ(rights.teamKey, "Team");
  EXPECT_EQ(rights.teamRoomKeys.at("C4Who"), 2);
  EXPECT_GT(rights.masterSilenceSeconds, 0);
  EXPECT_GT(rights.budgets.calls.perSecond, 0);
}

// Covers both ends: a default-built RightsConfig restricts nothing, and a config that sets the
// fields has them parsed. The parsed text uses names that the shipped file's test does not rely
// on.
TEST(RoomsConfig, RightsAreOffUnlessTheConfigSetsThem) {
  const sr::RightsConfig none;
  EXPECT_TRUE(none.masterPlayerKeys.empty() && none.rpcRules.empty() && none.viewsPerTemplate.empty());
  EXPECT_EQ(none.rpcUnlisted, sr::CallRule::Anyone);
  EXPECT_EQ(none.masterSilenceSeconds, 0);
  EXPECT_TRUE(none.teamKey.empty());
  auto ok = sr::ParseServerConfig(R"({"rpcRules": {"Kick": "master", "Wave": "owner"}, "rpcUnlisted": "master",
      "masterPlayerKeys": {"Score": []}, "viewsPerTemplate": {"Tank": 2},
      "budgets": {"burstSeconds": 1, "calls": {"perSecond": 5}, "callsPerSecond": {"Wave": 0.5}},
      "teamKey": "Side", "teamRoomKeys": {"Plan": 1}, "masterSilenceSeconds": 3})");
  ASSERT_TRUE(ok) << ok.error;
  EXPECT_EQ(ok.config.rights.rpcUnlisted, sr::CallRule::Master);
  // An empty list still makes an entry. Were "Score" dropped for having no values, at() would
  // throw here.
  EXPECT_TRUE(ok.config.rights.masterPlayerKeys.at("Score").empty());
  EXPECT_EQ(ok.config.rights.budgets.callsPerSecond.at("Wave"), 0.5);
  EXPECT_EQ(ok.config.rights.budgets.calls.bytesPerSecond, 0) << "a side not given is unbounded";
}

// Parses two partial configs and checks given and omitted fields side by side, so a parser that
// resets a whole section when one of its keys is present would fail.
TEST(RoomsConfig, OverridesTakeEffectAndTheRestKeepsItsDefaults) {
  auto ok = sr::ParseServerConfig(R"({"appIds": ["a", "b"], "region": "us", "logLevel": "warn",
                                        "limits": {"maxRooms": 5, "maxPlayersPerRoom": 16}})");
  ASSERT_TRUE(ok) << ok.error;
  EXPECT_EQ(ok.config.appIds, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(ok.config.region, "us");
  EXPECT_EQ(ok.config.logLevel, sr::LogLevel::Warn);
  EXPECT_EQ(ok.config.limits.maxRooms, 5u);
  // Compared with a freshly built ServerLimits rather than a number, so changing the default does
  // not break the test.
  EXPECT_EQ(ok.config.limits.maxPeers, sr::ServerLimits{}.maxPeers);
  // The JSON above has no sharedRoomKeys, so this pins the built-in default list itself. Changing
  // that default means changing this line.
  EXPECT_EQ(ok.config.sharedRoomKeys, (std::vector<std::string>{"HowPlayer"}));

  auto limits = sr::ParseServerConfig(R"({"connectTimeoutSeconds": 2, "batchSeconds": 0,
      "log": {"summarySeconds": 1, "linesPerPeer": 3},
      "limits": {"maxPeersPerAddress": 8, "maxWaitingDataBytes": 131072, "maxSnapshotBytes": 65536}})");
  ASSERT_TRUE(limits) << limits.error;
  EXPECT_EQ(limits.config.connectTimeoutSeconds, 2.0);
  // Zero is a legal value for batchSeconds and must come through as zero, not be replaced by the
  // default. The table of bad configs below has 1 as too much.
  EXPECT_EQ(limits.config.batchSeconds, 0.0);
  EXPECT_EQ(limits.config.log.linesPerPeer, 3u);
  EXPECT_EQ(limits.config.log.linesPerInterval, sr::LogLimits{}.linesPerInterval);
  EXPECT_EQ(limits.config.limits.maxPeersPerAddress, 8u);
  EXPECT_EQ(limits.config.limits.maxSnapshotBytes, 65536u);
}

// Each row pairs a config text with a piece of the error it must produce. Rewording a parser
// message can therefore break a row even when the config is still refused.
TEST(RoomsConfig, ABadConfigIsAnErrorThatNamesTheProblem) {
  // Some rows break a rule between fields rather than a single range: a peer's queue of 1048576
  // bytes is measured against the join snapshot, and teamRoomKeys needs teamKey. The last row does
  // set teamKey, so that its error can come from the 0 alone.
  const std::vector<std::pair<const char*, const char*>> bad = {
      {"{", "not valid JSON"},
      {"[]", "JSON object"},
      {R"({"appIds": []})", "appIds"},
      {R"({"appIds": [1]})", "appIds"},
      {R"({"apps": ["a"]})", "unknown key \"apps\""},
      {R"({"limits": {"maxRoom": 1}})", "unknown key \"limits.maxRoom\""},
      {R"({"limits": {"maxRooms": -1}})", "limits.maxRooms"},
      {R"({"limits": {"maxRooms": 1.5}})", "whole number"},
      {R"({"logLevel": "loud"})", "logLevel"},
      {R"({"region": 3})", "region"},
      {R"({"log": {"linesPerPeer": -1}})", "log.linesPerPeer"},
      {R"({"log": {"lines": 1}})", "unknown key \"log.lines\""},
      {R"({"batchSeconds": 1})", "batchSeconds"},
      {R"({"limits": {"maxSnapshotBytes": 4194304}})", "limits.maxSnapshotBytes"},
      {R"({"limits": {"maxQueuedBytesPerPeer": 1048576}})", "whole join snapshot"},
      {R"({"limits": {"maxListedRooms": 1025}})", "limits.maxListedRooms"},
      {R"({"limits": {"maxRooms": 10000}})", "whole room list"},
      {R"({"rpcRules": {"Kick": "admin"}})", "rpcRules.Kick\" must be one of anyone, owner, master"},
      {R"({"rpcRules": ["Kick"]})", "\"rpcRules\" must be an object"},
      {R"({"masterPlayerKeys": {"Kills": [0.5]}})", "masterPlayerKeys.Kills"},
      {R"({"masterPlayerKeys": ["Kills"]})", "masterPlayerKeys"},
      {R"({"viewsPerTemplate": {"Player": -1}})", "viewsPerTemplate.Player"},
      {R"({"budgets": {"calls": {"perSecond": -1}}})", "budgets.calls.perSecond"},
      {R"({"budgets": {"call": {}}})", "unknown key \"budgets.call\""},
      {R"({"budgets": {"callsPerSecond": {"Fire": 0}}})", "budgets.callsPerSecond.Fire"},
      {R"({"masterSilenceSeconds": -2})", "masterSilenceSeconds"},
      {R"({"teamRoomKeys": {"C4Who": 2}})", "needs \"teamKey\""},
      {R"({"teamKey": "Team", "teamRoomKeys": {"C4Who": 0}})", "teamRoomKeys.C4Who"},
  };
  // EXPECT rather than ASSERT lets the loop go on after a failing row, and the row's text in the
  // message tells which one it was.
  for (const auto& [text, expected] : bad) {
    auto r = sr::ParseServerConfig(text);
    EXPECT_FALSE(r) << text;
    EXPECT_NE(r.error.find(expected), std::string::npos) << text << " -> " << r.error;
  }
  // A file that cannot be opened is reported through the same error field as bad JSON, not by an
  // exception.
  EXPECT_NE(sr::LoadServerConfig("/nonexistent/rooms.json").error.find("cannot read"), std::string::npos);
}
