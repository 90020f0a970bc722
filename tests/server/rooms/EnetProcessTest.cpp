// The real vantrell-rooms program over UDP on 127.0.0.1.
#include <gtest/gtest.h>

#include "UdpWorld.hpp"

using namespace rooms_test;

// Runs the server program as a child process and plays against it over real UDP, judging it by
// client messages, its log and its exit code. Each test starts its own server, reads the port it
// got and connects raw clients to that port. Waiting goes through the world's run loop, so the
// clients keep being served while the test polls for a message or a log line.
TEST(RoomsProcess, JoinEchoRefusalAndCleanShutdown) {
  // Port 0 lets the system pick a free port; the short status interval makes the status line
  // awaited below appear soon.
  RoomsProcess server({"--listen", "127.0.0.1:0", "--config", ShippedConfig(), "--status-interval", "0.2"});
  ASSERT_NE(server.port, 0) << server.Log();
  UdpWorld w(server.port);
  RawClient& a = w.InRoom("A", "R");
  RawClient& b = w.InRoom("B", "R");
  EXPECT_EQ(b.Last<pr::Joined>()->localActor, 2);

  b.Send(pr::SetProperties{2, {{"Team", 1}}, {}});
  ASSERT_TRUE(
      w.RunUntil([&] { return a.Count<pr::PropertiesChanged>() == 1 && b.Count<pr::PropertiesChanged>() == 1; }));
  EXPECT_EQ(a.Last<pr::PropertiesChanged>()->sender, 2);

  // Table 1 belongs to A, and B is not the master, so the write is refused.
  b.Send(pr::SetProperties{1, {{"PlayerHP", 0}}, {}});
  ASSERT_TRUE(w.RunUntil([&] { return b.Count<pr::Refused>() == 1; }));
  EXPECT_EQ(b.Last<pr::Refused>()->code, pr::Refusal::WriteDenied);

  b.Send(pr::StreamUpdate{100, 1, 1.0, {}}, pr::Channel::Unreliable);  // not the master: dropped
  a.Send(pr::StreamUpdate{100, 1, 2.5, {pr::Vector3{1, 2, 3}}}, pr::Channel::Unreliable);
  ASSERT_TRUE(w.RunUntil([&] { return b.Count<pr::StreamRelayed>() == 1; }));
  EXPECT_EQ(b.Last<pr::StreamRelayed>()->sendTime, 2.5);

  ASSERT_TRUE(w.RunUntil([&] { return server.Log().find("status: rooms 1, peers 2") != std::string::npos; }));

  // The world has to keep running after the signal so that the clients can receive the goodbye
  // before their links close.
  kill(server.pid, SIGTERM);
  ASSERT_TRUE(w.RunUntil([&] { return a.linkDown && b.linkDown; }));
  EXPECT_EQ(server.WaitExit(), 0) << server.Log();
  // If no Disconnected arrived, the default one makes the comparison fail instead of an empty
  // optional being read.
  EXPECT_EQ(a.Last<pr::Disconnected>().value_or(pr::Disconnected{}).reason, "server shutting down");
  EXPECT_NE(server.Log().find("stopped"), std::string::npos);
}

TEST(RoomsProcess, BadInputAndFloodDropOnlyTheSender) {
  RoomsProcess server({"--listen", "127.0.0.1:0", "--config", ShippedConfig()});
  ASSERT_NE(server.port, 0) << server.Log();
  UdpWorld w(server.port);
  RawClient& a = w.InRoom("A", "R");

  auto truncated = pr::Encode(pr::SetProperties{0, {{"HowPlayer", 3}}, {}});
  truncated.resize(truncated.size() - 3);
  auto confused = pr::Encode(pr::SetNickname{"x"});
  // The payload is still a lone nickname string, which does not fit the fields of Instantiate.
  confused[1] = uint8_t(pr::ClientOp::Instantiate);
  const std::vector<std::pair<const char*, std::vector<uint8_t>>> bad = {
      {"malformed message", truncated},
      {"malformed message", confused},
      {"oversized message", pr::Encode(pr::RpcCall{100, "m", pr::RpcTarget::All, {std::string(20000, 'x')}})},
  };
  for (const auto& [logged, bytes] : bad) {
    // The sender of the previous case is gone, so each case joins a new client to the same room on
    // the same server.
    RawClient& x = w.InRoom("X", "R");
    x.SendRaw(bytes);
    ASSERT_TRUE(w.RunUntil([&] { return x.linkDown; })) << logged;
    EXPECT_NE(server.Log().find(logged), std::string::npos) << logged;
  }

  RawClient& flood = w.InRoom("F", "R");
  for (int i = 0; i < 1200; ++i) flood.Send(pr::RpcCall{100, "Spam", pr::RpcTarget::Others, {int32_t(i)}});
  ASSERT_TRUE(w.RunUntil([&] { return flood.linkDown; }));
  EXPECT_NE(server.Log().find("flood"), std::string::npos);

  RawClient& b = w.InRoom("B", "R");
  // Only A and B are left: the three bad senders and the flooder were all taken out of the room.
  EXPECT_EQ(b.Last<pr::Joined>()->players.size(), 2u);
  b.Send(pr::RpcCall{100, "Hello", pr::RpcTarget::All, {}});
  // Matches by method name because some Spam calls may have reached A before the flooder was
  // dropped.
  ASSERT_TRUE(w.RunUntil([&] { return a.Last<pr::RpcRelayed>() && a.Last<pr::RpcRelayed>()->method == "Hello"; }));
  EXPECT_FALSE(a.linkDown);
}

TEST(RoomsProcess, ClearErrorsForATakenPortAndABadConfig) {
  RoomsProcess first({"--listen", "127.0.0.1:0"});
  ASSERT_NE(first.port, 0) << first.Log();
  RoomsProcess second({"--listen", "127.0.0.1:" + std::to_string(first.port)});
  // Exit code 1 stands for a failed listen, while the two config errors below give 2.
  EXPECT_EQ(second.WaitExit(), 1);
  EXPECT_NE(second.Log().find("cannot listen on 127.0.0.1:" + std::to_string(first.port)), std::string::npos)
      << second.Log();

  RoomsProcess badConfig({"--listen", "127.0.0.1:0", "--config", WriteConfig(R"({"limits": {"maxRoms": 3}})")});
  EXPECT_EQ(badConfig.WaitExit(), 2);
  EXPECT_NE(badConfig.Log().find("unknown key \"limits.maxRoms\""), std::string::npos) << badConfig.Log();

  RoomsProcess missing({"--listen", "127.0.0.1:0", "--config", "/nonexistent.json"});
  EXPECT_EQ(missing.WaitExit(), 2);
  EXPECT_NE(missing.Log().find("cannot read config file"), std::string::npos);

  // The first server outlived the failed attempt on its port and ends cleanly on SIGINT as well.
  EXPECT_EQ(first.Stop(SIGINT), 0);
}
