// The real vantrell-rooms program with several ENet hosts: rooms spread over them, one lobby
// across them, and joiners sent on to their room's host.
#include <gtest/gtest.h>

#include <algorithm>

#include "UdpWorld.hpp"

using namespace rooms_test;

namespace {

bool Lists(const RawClient& c, std::vector<std::string> names) {
  auto list = c.Last<pr::RoomList>();
  if (!list) return false;
  std::vector<std::string> have;
  for (const auto& r : list->rooms) have.push_back(r.name);
  std::sort(have.begin(), have.end());
  std::sort(names.begin(), names.end());
  return have == names;
}

}  // namespace

TEST(RoomsHosts, RoomsOfEveryHostAreListedAndPlayersMeetOnTheirRoomsHost) {
  RoomsProcess server(
      {"--listen", "127.0.0.1:0", "--config", ShippedConfig(), "--hosts", "2", "--status-interval", "0.2"});
  ASSERT_NE(server.port, 0) << server.Log();
  UdpWorld w(server.port);
  // The first room stays on the lobby's host; the second goes to the host with fewer rooms.
  RawClient& a = w.InRoom("A", "First");
  RawClient& b = w.Connected("B");
  b.Send(pr::JoinOrCreate{"Second", {}, true});
  ASSERT_TRUE(w.RunUntil([&] { return b.Count<pr::Redirected>() == 1; })) << server.Log();
  const uint16_t other = uint16_t(b.Last<pr::Redirected>()->port);
  EXPECT_NE(other, server.port);
  EXPECT_EQ(b.Last<pr::Redirected>()->roomName, "Second");
  EXPECT_EQ(b.Count<pr::Joined>(), 0u);
  RawClient& b2 = w.InRoom("B", "Second", {}, other);
  EXPECT_TRUE(b2.Last<pr::Joined>()->created);

  // A lobby on either host lists the rooms of both, and counts every player.
  RawClient& lobby = w.Connected("L");
  RawClient& lobby2 = w.Connected("L2", {}, other);
  ASSERT_TRUE(w.RunUntil([&] {
    return Lists(lobby, {"First", "Second"}) && Lists(lobby2, {"First", "Second"});
  })) << server.Log();
  ASSERT_TRUE(w.RunUntil([&] {
    auto s = lobby.Last<pr::LobbyStats>();
    return s && s->rooms == 2 && s->playersOnline == 5;
  }));

  // A joiner of an existing room is sent to its host, and plays there with who is in it.
  RawClient& c = w.Connected("C");
  c.Send(pr::JoinOrCreate{"Second", {}, true});
  ASSERT_TRUE(w.RunUntil([&] { return c.Count<pr::Redirected>() == 1; }));
  EXPECT_EQ(c.Last<pr::Redirected>()->port, other);
  RawClient& c2 = w.InRoom("C", "Second", {}, other);
  EXPECT_FALSE(c2.Last<pr::Joined>()->created);
  EXPECT_EQ(c2.Last<pr::Joined>()->players.size(), 2u);
  c2.Send(pr::SetProperties{2, {{"Team", 1}}, {}});
  b2.Send(pr::RpcCall{100, "Hello", pr::RpcTarget::Others, {}});
  ASSERT_TRUE(w.RunUntil([&] { return b2.Count<pr::PropertiesChanged>() == 1 && c2.Count<pr::RpcRelayed>() == 1; }));
  EXPECT_EQ(b2.Last<pr::PropertiesChanged>()->sender, 2);
  EXPECT_EQ(c2.Last<pr::RpcRelayed>()->sender, 1);
  EXPECT_EQ(a.Count<pr::PlayerJoined>(), 0u) << "the other host's room is another room";
  ASSERT_TRUE(w.RunUntil([&] {
    auto list = lobby.Last<pr::RoomList>();
    return list && std::any_of(list->rooms.begin(), list->rooms.end(),
                               [](const pr::RoomInfo& r) { return r.name == "Second" && r.playerCount == 2; });
  }));

  // The way back works too: a room of the first host asked for on the second, and names stay
  // unique across hosts.
  lobby2.Send(pr::JoinOrCreate{"First", {}, true});
  ASSERT_TRUE(w.RunUntil([&] { return lobby2.Count<pr::Redirected>() == 1; }));
  EXPECT_EQ(lobby2.Last<pr::Redirected>()->port, server.port);
  lobby2.Send(pr::JoinOrCreate{"Nowhere", {}, false});
  ASSERT_TRUE(w.RunUntil([&] { return lobby2.Count<pr::JoinFailed>() == 1; }));
  EXPECT_EQ(lobby2.Last<pr::JoinFailed>()->code, pr::JoinFailure::NotFound);

  ASSERT_TRUE(w.RunUntil([&] {
    return server.Log().find("status: rooms 2, peers 7") != std::string::npos &&
           server.Log().find("host 1 (port " + std::to_string(other) + "): rooms 1, peers 3") != std::string::npos;
  })) << server.Log();
  kill(server.pid, SIGTERM);
  ASSERT_TRUE(w.RunUntil([&] { return a.linkDown && c2.linkDown; }));
  EXPECT_EQ(server.WaitExit(), 0) << server.Log();
  EXPECT_EQ(c2.Last<pr::Disconnected>().value_or(pr::Disconnected{}).reason, "server shutting down");
}
