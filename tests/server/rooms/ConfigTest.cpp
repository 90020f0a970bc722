// The server's JSON config: defaults, overrides and clear errors.
#include <gtest/gtest.h>

#include <cstdlib>

#include "server/rooms/ServerConfig.hpp"

namespace sr = server::rooms;

// Loads the shipped server config and parses small JSON texts to pin down what the loader accepts,
// what it fills in and how it reports errors. A result converts to true on success and otherwise
// carries an error text. The tests compare omitted settings with default-constructed structs, and
// bad input with fragments of the expected message.
TEST(RoomsConfig, ShippedDefaultConfigLoads) {
  // The test needs this variable to find the source tree and fails at once without it.
  const char* root = std::getenv("VANTRELL_SOURCE_DIR");
  ASSERT_NE(root, nullptr);
  auto r = sr::LoadServerConfig(std::string(root) + "/assets/rooms/server.json");
  ASSERT_TRUE(r) << r.error;
  EXPECT_FALSE(r.config.appIds.empty());
}

TEST(RoomsConfig, OverridesTakeEffectAndTheRestKeepsItsDefaults) {
  auto ok = sr::ParseServerConfig(R"({"appIds": ["a", "b"], "region": "us", "logLevel": "warn",
                                        "limits": {"maxRooms": 5, "maxPlayersPerRoom": 16}})");
  ASSERT_TRUE(ok) << ok.error;
  EXPECT_EQ(ok.config.appIds, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(ok.config.region, "us");
  EXPECT_EQ(ok.config.logLevel, sr::LogLevel::Warn);
  EXPECT_EQ(ok.config.limits.maxRooms, 5u);
  // Comparing with a default-constructed struct keeps the test valid when the default number
  // changes.
  EXPECT_EQ(ok.config.limits.maxPeers, sr::ServerLimits{}.maxPeers);
  // The input does not mention this key, so the value is the built-in default.
  EXPECT_EQ(ok.config.sharedRoomKeys, (std::vector<std::string>{"HowPlayer"}));

  auto limits = sr::ParseServerConfig(R"({"connectTimeoutSeconds": 2, "batchSeconds": 0,
      "log": {"summarySeconds": 1, "linesPerPeer": 3},
      "limits": {"maxPeersPerAddress": 8, "maxWaitingDataBytes": 131072, "maxSnapshotBytes": 65536}})");
  ASSERT_TRUE(limits) << limits.error;
  EXPECT_EQ(limits.config.connectTimeoutSeconds, 2.0);
  // Zero is a legal value here, while the error table below has 1 refused.
  EXPECT_EQ(limits.config.batchSeconds, 0.0);
  EXPECT_EQ(limits.config.log.linesPerPeer, 3u);
  // Giving some keys of a nested object leaves its other keys at their defaults.
  EXPECT_EQ(limits.config.log.linesPerInterval, sr::LogLimits{}.linesPerInterval);
  EXPECT_EQ(limits.config.limits.maxPeersPerAddress, 8u);
  EXPECT_EQ(limits.config.limits.maxSnapshotBytes, 65536u);
}

TEST(RoomsConfig, ABadConfigIsAnErrorThatNamesTheProblem) {
  // Each pair is an input and a fragment its error must contain. Nested keys are named by their
  // full path, such as limits.maxRoom. Some entries set one limit that is refused because of what
  // it must hold, such as a whole join snapshot or room list, with the other limits left at their
  // defaults.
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
  };
  for (const auto& [text, expected] : bad) {
    auto r = sr::ParseServerConfig(text);
    EXPECT_FALSE(r) << text;
    // An empty error text fails here too, since no fragment is found in it.
    EXPECT_NE(r.error.find(expected), std::string::npos) << text << " -> " << r.error;
  }
  // A file that cannot be read gives an error in the result, just as bad JSON does.
  EXPECT_NE(sr::LoadServerConfig("/nonexistent/rooms.json").error.find("cannot read"), std::string::npos);
}
