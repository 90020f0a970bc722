// The cluster case: N vantrell-rooms nodes (1 or 3) on one Redis, all on this machine (nodes on
// 127.0.0.2, .3, .4). Rooms are asked for at node A and followed to the node they are placed on;
// then every player streams one view at 20 per second. Reports rooms made per second (placement,
// claim in Redis, redirect and creation, one after another) and messages delivered per second.
// On one machine the nodes share its cores and nothing crosses a real network, so it shows what
// the directory costs and that load spreads, not what several machines would carry.
#include <benchmark/benchmark.h>

#include <chrono>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "server/rooms/RawClient.hpp"
#include "support/EnetTestLink.hpp"
#include "support/RedisProcess.hpp"
#include "support/RoomsProcess.hpp"

namespace {

namespace pr = protocol::rooms;
using rooms_test::RawClient;
using Clock = std::chrono::steady_clock;

constexpr int kClusterRooms = 60;
constexpr int kClusterPlayers = 4;  // per room
constexpr double kStreamSeconds = 3.0;

struct Player {
  std::unique_ptr<RawClient> client;
  std::string host;
};

class Cluster {
 public:
  explicit Cluster(int nodes) {
    const std::string name = "bench-" + std::to_string(getpid()) + "-" + std::to_string(nodes);
    for (int k = 0; k < nodes; ++k) {
      const std::string at = "127.0.0." + std::to_string(2 + k);
      const std::string config = "/tmp/vantrell-cluster-bench-" + std::to_string(getpid()) + "-" + std::to_string(k);
      std::ofstream(config) << R"({"directory": {"redis": ")" << redis.Address() << R"(", "cluster": ")" << name
                            << R"("}, "logLevel": "warn"})";
      processes.push_back(std::make_unique<rooms_test::RoomsProcess>(
          std::vector<std::string>{"--listen", at + ":0", "--config", config}));
      addresses.push_back(at);
      std::remove(config.c_str());
    }
  }
  bool Ok() const {
    for (const auto& p : processes)
      if (p->port == 0) return false;
    return redis.Running();
  }

  Player& Connect(const std::string& host, uint16_t port, const std::string& nick) {
    // Clients spread over 127.0.1.x, as players come from many addresses (a node takes 64 from one).
    const std::string local = "127.0.1." + std::to_string(1 + players.size() / 32);
    players.push_back(
        {std::make_unique<RawClient>(std::make_unique<rooms_test::EnetTestLink>(host, port, local)), host});
    Player& p = players.back();
    p.client->Open();
    Until([&] { return p.client->linkUp || p.client->linkDown; });
    p.client->Send(pr::Connect{pr::kProtocolVersion, "vantrell", "v1", nick});
    Until([&] { return p.client->Count<pr::Connected>() > 0 || p.client->linkDown; });
    return p;
  }
  // Asks node A and follows redirects; the player that is in the room (or the last asked).
  Player& Join(const std::string& nick, const std::string& room) {
    Player* p = &Connect(addresses[0], processes[0]->port, nick);
    for (int hop = 0; hop < 4; ++hop) {
      const size_t redirects = p->client->Count<pr::Redirected>();
      p->client->Send(pr::JoinOrCreate{room, {}, true});
      Until([&] {
        return p->client->Count<pr::Joined>() + p->client->Count<pr::JoinFailed>() > 0 ||
               p->client->Count<pr::Redirected>() > redirects || p->client->linkDown;
      });
      if (p->client->Count<pr::Redirected>() == redirects) break;
      const pr::Redirected r = *p->client->Last<pr::Redirected>();
      p->client->Link().Disconnect();
      p = &Connect(r.host.empty() ? p->host : r.host, uint16_t(r.port), nick);
    }
    return *p;
  }

  void Pump() {
    for (auto& p : players) {
      p.client->Pump();
      static_cast<rooms_test::EnetTestLink&>(p.client->Link()).Flush();
    }
  }
  template <class F>
  bool Until(F done, double seconds = 20) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (Clock::now() > deadline) return false;
      Pump();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }

  rooms_test::RedisProcess redis;
  std::vector<std::unique_ptr<rooms_test::RoomsProcess>> processes;
  std::vector<std::string> addresses;
  std::deque<Player> players;
};

void BM_RoomsCluster(benchmark::State& state) {
  const int nodes = int(state.range(0));
  for (auto _ : state) {
    Cluster c(nodes);
    if (!c.Ok()) {
      state.SkipWithError("the cluster did not start (redis-server, vantrell-rooms)");
      return;
    }
    // The nodes learn of each other within a poll (0.1 s) of registering; a live cluster has.
    c.Until([] { return false; }, 0.5);
    // Rooms, one after another, through node A.
    std::vector<Player*> inRooms;
    std::map<std::string, int> perNode;
    const auto start = Clock::now();
    for (int r = 0; r < kClusterRooms; ++r) {
      Player& p = c.Join("c" + std::to_string(r), "Room-" + std::to_string(r));
      if (p.client->Count<pr::Joined>() == 0) {
        state.SkipWithError("a room could not be made");
        return;
      }
      ++perNode[p.host];
      inRooms.push_back(&p);
    }
    const double createSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    // The other players of each room.
    for (int r = 0; r < kClusterRooms; ++r)
      for (int k = 1; k < kClusterPlayers; ++k) {
        Player& p = c.Join("p" + std::to_string(r) + "-" + std::to_string(k), "Room-" + std::to_string(r));
        if (p.client->Count<pr::Joined>() == 0) {
          state.SkipWithError("a player could not join");
          return;
        }
        inRooms.push_back(&p);
      }
    // Streams: every player's view (actor * 1000 + 1) at 20 per second.
    for (Player* p : inRooms) {
      const int32_t actor = p->client->Last<pr::Joined>()->localActor;
      p->client->Send(pr::Instantiate{actor * pr::kViewsPerOwner + 1, "Player", {}, {}, {}});
    }
    c.Until([] { return false; }, 0.5);
    size_t before = 0;
    for (Player* p : inRooms) before += p->client->Count<pr::StreamRelayed>();
    const auto streamStart = Clock::now();
    auto next = streamStart;
    uint32_t sequence = 0;
    while (Clock::now() - streamStart < std::chrono::duration<double>(kStreamSeconds)) {
      ++sequence;
      for (Player* p : inRooms) {
        const int32_t actor = p->client->Last<pr::Joined>()->localActor;
        p->client->Send(pr::StreamUpdate{actor * pr::kViewsPerOwner + 1, sequence, 0.0, {pr::Value(1.0f)}},
                        pr::Channel::Unreliable);
      }
      next += std::chrono::milliseconds(50);
      c.Until([&] { return Clock::now() >= next; }, 1);
    }
    c.Until([] { return false; }, 0.5);  // what was sent in the window arrives
    size_t after = 0;
    for (Player* p : inRooms) after += p->client->Count<pr::StreamRelayed>();
    state.counters["nodes"] = nodes;
    state.counters["rooms"] = kClusterRooms;
    state.counters["rooms_made_per_s"] = kClusterRooms / createSeconds;
    state.counters["messages_per_s"] = double(after - before) / kStreamSeconds;
    state.counters["expected_per_s"] = double(inRooms.size()) * (kClusterPlayers - 1) * 20;
    int most = 0;
    for (const auto& [node, n] : perNode) {
      most = std::max(most, n);
      if (std::getenv("VANTRELL_BENCH_VERBOSE")) std::fprintf(stderr, "%s: %d rooms\n", node.c_str(), n);
    }
    state.counters["rooms_on_busiest_node"] = most;
  }
}

}  // namespace

BENCHMARK(BM_RoomsCluster)->ArgName("nodes")->Arg(1)->Arg(3)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
