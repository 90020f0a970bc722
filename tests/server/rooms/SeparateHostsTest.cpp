// Three vantrell-rooms nodes and Redis on hosts of their own: network namespaces on one bridge with
// 30 to 50 ms between any two hosts (20 ± 5 ms on each host's link). The players' host holds the
// test's own clients and the bot match. Where namespaces cannot be made (not root), the same
// scenario runs on 127.0.0.x addresses without delay and says so.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "ClusterWorld.hpp"
#include "TestNetwork.hpp"

using namespace rooms_test;

namespace {

constexpr int kRooms = 48;
constexpr uint16_t kRoomsPort = 5055, kMetricsPort = 9105, kRedisPort = 6379;

std::string SimBinary() {
  const char* dir = std::getenv("VANTRELL_BINARY_DIR");
  return std::string(dir ? dir : ".") + "/apps/vantrell-sim/vantrell-sim";
}

// A program run to its end (bounded), its standard output and error kept.
struct Program {
  pid_t pid = -1;
  std::string logPath;
  Program(std::vector<std::string> argv, const std::string& name) {
    logPath = "/tmp/vantrell-" + name + "-" + std::to_string(getpid()) + ".log";
    pid = fork();
    if (pid == 0) {
      int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(log, 1);
      dup2(log, 2);
      std::vector<char*> args;
      for (auto& a : argv) args.push_back(a.data());
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
  }
  ~Program() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    std::remove(logPath.c_str());
  }
  // Whether it has ended (its exit code in `code`); never blocks, so the test's clients are pumped
  // meanwhile.
  bool Exited() {
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, WNOHANG) == pid) {
      pid = -1;
      code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return pid < 0;
  }
  int code = -1;
  std::string Output() const {
    std::ifstream in(logPath);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

// Where each host is and how a program is started on it.
struct Hosts {
  std::unique_ptr<TestNetwork> net;
  std::map<std::string, std::string> address;
  std::vector<std::string> On(const std::string& host) const {
    return net ? net->On(host) : std::vector<std::string>{};
  }
};

}  // namespace

TEST(RoomsSeparateHosts, ThreeNodesOnRedisAcrossDelayedLinks) {
  Hosts hosts;
  const std::vector<std::string> names = {"redis", "a", "b", "c", "players"};
  if (TestNetwork::Available()) {
    hosts.net = std::make_unique<TestNetwork>(names, 20, 5);
    ASSERT_TRUE(hosts.net->ok) << hosts.net->error;
    for (const auto& n : names) hosts.address[n] = hosts.net->Address(n);
    ASSERT_TRUE(hosts.net->Enter("players"));
    std::printf("separate hosts: network namespaces %s*, 20 ± 5 ms on every link\n", hosts.net->Namespace("").c_str());
  } else {
    std::printf(
        "separate hosts: network namespaces cannot be made here (not root); three nodes on 127.0.0.x "
        "addresses, no link delay\n");
    for (size_t k = 0; k < names.size(); ++k) hosts.address[names[k]] = "127.0.0." + std::to_string(10 + k);
  }
  // On a host of its own a fixed port is free; on shared loopback the kernel picks.
  const bool own = hosts.net != nullptr;
  RedisProcess redis(hosts.address["redis"], hosts.On("redis"), own ? kRedisPort : 0);
  ASSERT_TRUE(redis.Running());
  const std::string cluster = "sep-" + std::to_string(getpid());
  std::map<std::string, std::unique_ptr<Node>> nodes;
  auto startNode = [&](const std::string& name) {
    const std::string at = hosts.address[name];
    const std::string config = WriteConfig(R"({"directory": {"redis": ")" + redis.Address() + R"(", "cluster": ")" +
                                           cluster + R"(", "expirySeconds": 2, "timeoutSeconds": 0.3}, "metrics": ")" +
                                           at + ":" + std::to_string(own ? kMetricsPort : 0) +
                                           R"(", "lobbyRefreshSeconds": 0.05, "lobbyChangeDelay": 0.02})");
    auto node = std::make_unique<Node>();
    node->address = at;
    node->process = std::make_unique<RoomsProcess>(
        std::vector<std::string>{"--listen", at + ":" + std::to_string(own ? kRoomsPort : 0), "--config", config,
                                 "--status-interval", "1"},
        30, hosts.On(name));
    const auto m = node->process->stdoutText.find("metrics on port ");
    if (m != std::string::npos) node->metricsPort = uint16_t(std::atoi(node->process->stdoutText.c_str() + m + 16));
    nodes[name] = std::move(node);
  };
  for (const char* n : {"a", "b", "c"}) {
    startNode(n);
    ASSERT_NE(nodes[n]->port(), 0) << nodes[n]->process->Log();
  }
  auto logs = [&] {
    std::string out;
    for (auto& [n, node] : nodes) out += "---- node " + n + "\n" + node->process->Log();
    return out;
  };

  // A world of raw clients on the players' host (the test's thread is there).
  ClusterClients w;
  std::map<std::string, std::string> nodeOf;  // room -> node address
  std::vector<RawClient*> holders;
  for (int i = 0; i < kRooms; ++i) {
    const std::string room = "Room-" + std::to_string(i);
    RawClient& lobby = w.Connected("holder" + std::to_string(i), *nodes["a"]);
    RawClient& in = w.Join("holder" + std::to_string(i), lobby, room, true);
    ASSERT_EQ(in.Count<pr::Joined>(), 1u) << room << logs();
    nodeOf[room] = w.hostOf[&in];
    holders.push_back(&in);
  }
  std::map<std::string, int> perNode;
  for (const auto& [room, at] : nodeOf) ++perNode[at];
  for (const char* n : {"a", "b", "c"}) EXPECT_NEAR(perNode[hosts.address[n]], kRooms / 3, 2) << n;

  // The lobby on node A shows all 48; a room of node C is joined by name through it.
  RawClient& lobby = w.Connected("watcher", *nodes["a"]);
  ASSERT_TRUE(w.RunUntil([&] { return lobby.List().size() == size_t(kRooms); })) << lobby.List().size();
  std::string onC;
  for (const auto& [room, at] : nodeOf)
    if (at == hosts.address["c"]) onC = room;
  RawClient& joiner = w.Connected("joiner", *nodes["a"]);
  RawClient& inC = w.Join("joiner", joiner, onC, false);
  ASSERT_EQ(inC.Count<pr::Joined>(), 1u) << logs();
  EXPECT_EQ(w.hostOf[&inC], hosts.address["c"]);
  EXPECT_EQ(inC.Last<pr::Joined>()->players.size(), 2u);

  // A bot match through node A's lobby, played on node B: B gives up a room first, so that it is
  // the least loaded and the match's new room goes there.
  for (RawClient* h : holders)
    if (w.hostOf[h] == hosts.address["b"]) {
      h->Link().Disconnect();
      break;
    }
  ASSERT_TRUE(w.RunUntil([&] { return lobby.List().size() == size_t(kRooms - 1); }));
  const std::string simRooms = hosts.address["a"] + ":" + std::to_string(nodes["a"]->port());
  {
    std::vector<std::string> argv = hosts.On("players");
    for (std::string a : {SimBinary(), std::string("--bots"), std::string("8"), std::string("--rooms"), simRooms,
                          std::string("--rounds"), std::string("1"), std::string("--round-seconds"), std::string("20"),
                          std::string("--seed"), std::string("3")})
      argv.push_back(a);
    Program sim(argv, "sim-b");
    // While it plays, its room is on B.
    ASSERT_TRUE(w.RunUntil(
        [&] {
          return ClusterWorld::Sample(ClusterWorld::Metrics(*nodes["b"]), "vantrell_rooms_peers{host=\"0\"}") >=
                 perNode[hosts.address["b"]] - 1 + 8;
        },
        60))
        << sim.Output() << logs();
    ASSERT_TRUE(w.RunUntil([&] { return sim.Exited(); }, 240)) << logs();
    const std::string out = sim.Output();
    EXPECT_EQ(sim.code, 0) << out << logs();
    EXPECT_NE(out.find("the same on every client"), std::string::npos) << out;
    EXPECT_NE(out.find("errors: 0"), std::string::npos) << out;
    EXPECT_NE(nodes["b"]->process->Log().find("room \"RoomVOP-bots\" created"), std::string::npos) << logs();
  }

  // Node B killed in the middle of a second match: its players are told, B's rooms leave A's lobby
  // within the expiry, and the rooms of A and C play on. (The first match's bots went without a
  // goodbye: their room lasts until they time out.)
  ASSERT_TRUE(w.RunUntil(
      [&] {
        return ClusterWorld::Sample(ClusterWorld::Metrics(*nodes["b"]), "vantrell_rooms_rooms{host=\"0\"}") ==
               perNode[hosts.address["b"]] - 1;
      },
      90))
      << ClusterWorld::Metrics(*nodes["b"]) << logs();
  {
    std::vector<std::string> argv = hosts.On("players");
    for (std::string a : {SimBinary(), std::string("--bots"), std::string("8"), std::string("--rooms"), simRooms,
                          std::string("--rounds"), std::string("3"), std::string("--round-seconds"), std::string("20"),
                          std::string("--seed"), std::string("4")})
      argv.push_back(a);
    Program sim(argv, "sim-killed");
    // Mid-match: every bot is in the room, and a few seconds of play have passed.
    ASSERT_TRUE(w.RunUntil([&] { return CountOf(nodes["b"]->process->Log(), "( Bot8 ) joined room") == 2; }, 90))
        << logs();
    const auto joined = std::chrono::steady_clock::now();
    w.RunUntil([&] { return std::chrono::steady_clock::now() - joined > std::chrono::seconds(3); });
    kill(nodes["b"]->process->pid, SIGKILL);
    nodes["b"]->process->WaitExit();
    std::set<std::string> survivors;
    for (const auto& [room, at] : nodeOf)
      if (at != hosts.address["b"]) survivors.insert(room);
    ASSERT_TRUE(w.RunUntil(
        [&] {
          auto names = lobby.ListNames();
          return std::set<std::string>(names.begin(), names.end()) == survivors;
        },
        10))
        << lobby.List().size();
    // The bots would wait out their match's time limit; the test has seen what it needs.
    EXPECT_FALSE(sim.Exited()) << "the match on B ended before B did\n" << sim.Output();
    for (RawClient* h : holders) {
      if (w.hostOf[h] != hosts.address["b"]) {
        EXPECT_TRUE(h->linkUp);
      } else {
        ASSERT_TRUE(w.RunUntil([&] { return h->linkDown; }, 30));
        EXPECT_FALSE(h->downReason.empty());
      }
    }
  }

  // Redis stopped: new rooms are refused with the code that says why; started again (empty): the
  // lobby is whole and rooms can be made.
  redis.Stop(SIGTERM);
  RawClient& c = w.Connected("c", *nodes["a"]);
  ASSERT_TRUE(w.RunUntil(
      [&] { return ClusterWorld::Sample(ClusterWorld::Metrics(*nodes["a"]), "vantrell_rooms_directory_up") == 0; }));
  c.Send(pr::JoinOrCreate{"Fresh", {}, true});
  ASSERT_TRUE(w.RunUntil([&] { return c.Count<pr::JoinFailed>() == 1; }));
  EXPECT_EQ(c.Last<pr::JoinFailed>()->code, pr::JoinFailure::DirectoryUnavailable);
  // Past the expiry, A lists only what it holds.
  ASSERT_TRUE(w.RunUntil([&] { return lobby.List().size() == size_t(perNode[hosts.address["a"]]); }, 15))
      << lobby.List().size();
  ASSERT_TRUE(redis.Start());
  ASSERT_TRUE(w.RunUntil(
      [&] { return ClusterWorld::Sample(ClusterWorld::Metrics(*nodes["a"]), "vantrell_rooms_directory_up") == 1; }));
  ASSERT_TRUE(w.RunUntil([&] { return lobby.List().size() == size_t(kRooms - perNode[hosts.address["b"]]); }, 15))
      << lobby.List().size() << logs();
  RawClient& d = w.Connected("d", *nodes["a"]);
  RawClient& fresh = w.Join("d", d, "Fresh", true);
  EXPECT_EQ(fresh.Count<pr::Joined>(), 1u)
      << (fresh.Last<pr::JoinFailed>() ? fresh.Last<pr::JoinFailed>()->reason : "") << logs();
}
