// Three real vantrell-rooms nodes serving one lobby through Redis, each on its own 127.0.0.x
// address: the cluster's list in every lobby, redirects to the room's node, names unique across
// nodes, and the faults: a node killed outright, Redis stopped and started.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "ClusterWorld.hpp"

using namespace rooms_test;

namespace {

constexpr int kRooms = 48;

std::string RoomName(int i) { return "Room-" + std::to_string(i); }

size_t Listed(const RawClient& lobby) { return lobby.List().size(); }

bool ListsExactly(const RawClient& lobby, const std::set<std::string>& names) {
  auto have = lobby.ListNames();
  return std::set<std::string>(have.begin(), have.end()) == names && have.size() == names.size();
}

// 48 rooms asked for at node A, each held by a player who followed the redirect to the node it was
// placed on.
struct Spread {
  std::vector<RawClient*> holders;
  std::map<std::string, std::string> nodeOf;  // room -> node address
};

Spread MakeRooms(ClusterWorld& w) {
  Spread s;
  for (int i = 0; i < kRooms; ++i) {
    RawClient& lobby = w.Connected("creator" + std::to_string(i), *w.nodes[0]);
    RawClient& in = w.Join("creator" + std::to_string(i), lobby, RoomName(i), true);
    EXPECT_EQ(in.Count<pr::Joined>(), 1u) << RoomName(i);
    s.holders.push_back(&in);
    s.nodeOf[RoomName(i)] = w.hostOf[&in];
  }
  return s;
}

std::string Logs(ClusterWorld& w) {
  std::string out;
  for (auto& n : w.nodes) out += "---- node " + n->address + "\n" + n->process->Log();
  return out;
}

}  // namespace

TEST(RoomsCluster, ThreeNodesServeOneLobby) {
  ClusterWorld w;
  for (auto& n : w.nodes) ASSERT_NE(n->port(), 0) << n->process->Log();
  Spread s = MakeRooms(w);

  // New rooms went to the least-loaded node: every node holds a third of them.
  std::map<std::string, int> perNode;
  for (const auto& [room, node] : s.nodeOf) ++perNode[node];
  ASSERT_EQ(perNode.size(), 3u) << Logs(w);
  for (const auto& [node, n] : perNode) EXPECT_NEAR(n, kRooms / 3, 2) << node;
  // Each node says so on its metrics endpoint, with the directory up and three nodes seen.
  for (auto& n : w.nodes) {
    ASSERT_TRUE(w.RunUntil([&] {
      const std::string m = ClusterWorld::Metrics(*n);
      return ClusterWorld::Sample(m, "vantrell_rooms_rooms{host=\"0\"}") == perNode[n->address] &&
             ClusterWorld::Sample(m, "vantrell_rooms_directory_nodes") == 3 &&
             ClusterWorld::Sample(m, "vantrell_rooms_directory_remote_rooms") == kRooms - perNode[n->address];
    })) << ClusterWorld::Metrics(*n);
    const std::string m = ClusterWorld::Metrics(*n);
    EXPECT_EQ(ClusterWorld::Sample(m, "vantrell_rooms_directory_up"), 1);
    EXPECT_GT(ClusterWorld::Sample(m, "process_cpu_seconds_total"), 0);
    EXPECT_NE(m.find("# TYPE vantrell_rooms_messages_in_total counter"), std::string::npos);
  }

  // A lobby on node A lists all 48, with the cluster's counts.
  RawClient& lobby = w.Connected("watcher", *w.nodes[0]);
  std::set<std::string> all;
  for (int i = 0; i < kRooms; ++i) all.insert(RoomName(i));
  ASSERT_TRUE(w.RunUntil([&] { return ListsExactly(lobby, all); })) << Listed(lobby);
  ASSERT_TRUE(w.RunUntil([&] {
    auto st = lobby.Last<pr::LobbyStats>();
    return st && st->rooms == kRooms && st->playersOnline == kRooms + 1;
  }));

  // It joins a room of node C by name: sent to C's address, and in the room with its holder.
  std::string onC;
  for (const auto& [room, node] : s.nodeOf)
    if (node == w.nodes[2]->address) onC = room;
  ASSERT_FALSE(onC.empty());
  RawClient& joiner = w.Connected("joiner", *w.nodes[0]);
  int hops = 0;
  RawClient& inC = w.Join("joiner", joiner, onC, false, &hops);
  ASSERT_EQ(inC.Count<pr::Joined>(), 1u) << Logs(w);
  EXPECT_EQ(hops, 1);
  EXPECT_EQ(joiner.Last<pr::Redirected>()->host, w.nodes[2]->address);
  EXPECT_EQ(inC.Last<pr::Joined>()->players.size(), 2u);
  EXPECT_FALSE(inC.Last<pr::Joined>()->created);
  // The room's count reaches node A's lobby.
  ASSERT_TRUE(w.RunUntil([&] {
    return std::any_of(lobby.List().begin(), lobby.List().end(),
                       [&](const pr::RoomInfo& r) { return r.name == onC && r.playerCount == 2; });
  }));

  // Quick play's way: a name asked for without create that nobody holds is not found anywhere.
  RawClient& nobody = w.Connected("nobody", *w.nodes[1]);
  nobody.Send(pr::JoinOrCreate{"Nowhere", {}, false});
  ASSERT_TRUE(w.RunUntil([&] { return nobody.Count<pr::JoinFailed>() == 1; }));
  EXPECT_EQ(nobody.Last<pr::JoinFailed>()->code, pr::JoinFailure::NotFound);

  // Two creators of one name on two nodes at once: one room, the other creator joins it.
  RawClient& x = w.Connected("x", *w.nodes[1]);
  RawClient& y = w.Connected("y", *w.nodes[2]);
  x.Send(pr::JoinOrCreate{"Twin", {}, true});
  y.Send(pr::JoinOrCreate{"Twin", {}, true});
  auto settle = [&](RawClient& c, const std::string& nick) -> RawClient& {
    EXPECT_TRUE(w.RunUntil([&] { return c.Count<pr::Joined>() + c.Count<pr::Redirected>() > 0; }));
    if (c.Count<pr::Joined>() > 0) return c;
    const pr::Redirected r = *c.Last<pr::Redirected>();
    c.Link().Disconnect();
    RawClient& there = w.Connected(nick, r.host.empty() ? w.hostOf[&c] : r.host, uint16_t(r.port));
    return w.Join(nick, there, "Twin", true);
  };
  RawClient& x2 = settle(x, "x");
  RawClient& y2 = settle(y, "y");
  ASSERT_TRUE(w.RunUntil([&] { return x2.Count<pr::Joined>() == 1 && y2.Count<pr::Joined>() == 1; }));
  EXPECT_NE(x2.Last<pr::Joined>()->created, y2.Last<pr::Joined>()->created);
  EXPECT_EQ(w.hostOf[&x2], w.hostOf[&y2]);
  ASSERT_TRUE(w.RunUntil([&] {
    return std::count_if(lobby.List().begin(), lobby.List().end(),
                         [](const pr::RoomInfo& r) { return r.name == "Twin" && r.playerCount == 2; }) == 1;
  }));
}

TEST(RoomsCluster, NodeKilledOutrightLosesItsRoomsAndNothingElse) {
  ClusterWorld w;
  for (auto& n : w.nodes) ASSERT_NE(n->port(), 0) << n->process->Log();
  Spread s = MakeRooms(w);
  RawClient& lobbyA = w.Connected("watcher", *w.nodes[0]);
  RawClient& lobbyC = w.Connected("watcher2", *w.nodes[2]);
  ASSERT_TRUE(w.RunUntil([&] { return Listed(lobbyA) == size_t(kRooms) && Listed(lobbyC) == size_t(kRooms); }));

  // Node B goes with -9: nothing of it says goodbye.
  Node& b = *w.nodes[1];
  const auto killed = std::chrono::steady_clock::now();
  kill(b.process->pid, SIGKILL);
  b.process->WaitExit();
  std::set<std::string> survivors;
  for (const auto& [room, node] : s.nodeOf)
    if (node != b.address) survivors.insert(room);
  // Within the expiry (2 s here) and a renewal, every lobby lists only the survivors' rooms.
  ASSERT_TRUE(w.RunUntil([&] { return ListsExactly(lobbyA, survivors) && ListsExactly(lobbyC, survivors); }, 10))
      << Listed(lobbyA) << " " << Listed(lobbyC);
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - killed).count(), 2 * 2.0 + 1.0);
  // B's players lose their link; the others keep theirs and their rooms.
  for (RawClient* h : s.holders) {
    if (w.hostOf[h] != b.address) continue;
    ASSERT_TRUE(w.RunUntil([&] { return h->linkDown; }, 30));
    EXPECT_FALSE(h->downReason.empty());
  }
  for (RawClient* h : s.holders) {
    if (w.hostOf[h] != b.address) {
      EXPECT_TRUE(h->linkUp);
    }
  }
  // A room of B's is free to be made again, on a node that lives.
  std::string ofB;
  for (const auto& [room, node] : s.nodeOf)
    if (node == b.address) ofB = room;
  RawClient& again = w.Connected("again", *w.nodes[0]);
  RawClient& in = w.Join("again", again, ofB, true);
  ASSERT_EQ(in.Count<pr::Joined>(), 1u) << Logs(w);
  EXPECT_TRUE(in.Last<pr::Joined>()->created);
  EXPECT_NE(w.hostOf[&in], b.address);
}

TEST(RoomsCluster, RedisAwayNodesKeepTheirRoomsRefuseWhatNeedsItAndCatchUp) {
  ClusterWorld w;
  for (auto& n : w.nodes) ASSERT_NE(n->port(), 0) << n->process->Log();
  Spread s = MakeRooms(w);
  RawClient& lobby = w.Connected("watcher", *w.nodes[0]);
  ASSERT_TRUE(w.RunUntil([&] { return Listed(lobby) == size_t(kRooms); }));
  std::string onA, onB;
  for (const auto& [room, node] : s.nodeOf) {
    if (node == w.nodes[0]->address) onA = room;
    if (node == w.nodes[1]->address) onB = room;
  }

  w.redis.Stop(SIGKILL);
  ASSERT_TRUE(w.RunUntil(
      [&] { return ClusterWorld::Sample(ClusterWorld::Metrics(*w.nodes[0]), "vantrell_rooms_directory_up") == 0; }));
  // New rooms and rooms of other nodes are refused with a code that says why ...
  RawClient& c = w.Connected("c", *w.nodes[0]);
  c.Send(pr::JoinOrCreate{"Fresh", {}, true});
  ASSERT_TRUE(w.RunUntil([&] { return c.Count<pr::JoinFailed>() == 1; }));
  EXPECT_EQ(c.Last<pr::JoinFailed>()->code, pr::JoinFailure::DirectoryUnavailable);
  c.Send(pr::JoinOrCreate{onB, {}, false});
  ASSERT_TRUE(w.RunUntil([&] { return c.Count<pr::JoinFailed>() == 2; }));
  EXPECT_EQ(c.Last<pr::JoinFailed>()->code, pr::JoinFailure::DirectoryUnavailable);
  // ... while the node's own rooms take joiners and every room plays on.
  c.Send(pr::JoinOrCreate{onA, {}, false});
  ASSERT_TRUE(w.RunUntil([&] { return c.Count<pr::Joined>() == 1; })) << Logs(w);
  for (RawClient* h : s.holders) EXPECT_TRUE(h->linkUp);
  // After the expiry, a node lists no room it cannot vouch for: only its own.
  std::set<std::string> ownA;
  for (const auto& [room, node] : s.nodeOf)
    if (node == w.nodes[0]->address) ownA.insert(room);
  ASSERT_TRUE(w.RunUntil([&] { return ListsExactly(lobby, ownA); }, 10)) << Listed(lobby);
  EXPECT_EQ(ClusterWorld::Sample(ClusterWorld::Metrics(*w.nodes[0]),
                                 "vantrell_rooms_refusals_total{reason=\"JoinDirectoryUnavailable\"}"),
            2);

  // Redis returns (empty, as after a restart without saved data): every node registers anew and
  // the lobby is whole again; new rooms can be made.
  ASSERT_TRUE(w.redis.Start());
  std::set<std::string> all;
  for (int i = 0; i < kRooms; ++i) all.insert(RoomName(i));
  ASSERT_TRUE(w.RunUntil([&] { return ListsExactly(lobby, all); }, 15)) << Listed(lobby) << Logs(w);
  RawClient& d = w.Connected("d", *w.nodes[0]);
  RawClient& fresh = w.Join("d", d, "Fresh", true);
  ASSERT_EQ(fresh.Count<pr::Joined>(), 1u) << Logs(w);
  // The outage was said once when it began (and again only once an interval), and its end once.
  const std::string log = w.nodes[0]->process->Log();
  EXPECT_EQ(CountOf(log, "directory: Redis at " + w.redis.Address() + " unreachable"), 1u) << log;
  EXPECT_EQ(CountOf(log, "reachable again"), 1u) << log;
}
