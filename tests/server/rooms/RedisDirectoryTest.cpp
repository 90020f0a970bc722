// The cluster directory's parts against a real redis-server of the test's own: the client
// wrapper, name claims between two directories, what one reads of another's entries (and of a
// broken one), the config keys and the metrics text.
#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "server/rooms/RedisClient.hpp"
#include "server/rooms/RedisDirectory.hpp"
#include "server/rooms/RoomsMetrics.hpp"
#include "support/RedisProcess.hpp"

using namespace server::rooms;
using Kind = ClusterDirectory::Where::Kind;

namespace {

DirectoryConfig Config(const rooms_test::RedisProcess& redis, const std::string& cluster) {
  DirectoryConfig c;
  c.redisHost = "127.0.0.1";
  c.redisPort = redis.port;
  c.cluster = cluster;
  c.expirySeconds = 1.0;
  c.timeoutSeconds = 0.3;
  return c;
}

// A directory publishing `rooms` (all of app key "vantrell\nv1", on port `port`).
struct Fake {
  LocalState state;
  std::vector<std::string> changes;
  std::mutex mutex;
  std::unique_ptr<RedisDirectory> dir;
  Fake(const DirectoryConfig& c, const std::string& host, uint16_t port) {
    state.ports = {port};
    state.maxRooms = 10;
    dir = std::make_unique<RedisDirectory>(c, host, 1, ServerLog(), 10.0);
  }
  void Start() {
    dir->Start(
        [this] {
          std::lock_guard lock(mutex);
          return state;
        },
        [this](const std::string& appKey, bool) {
          std::lock_guard lock(mutex);
          changes.push_back(appKey);
        });
  }
  void Hold(const std::string& name, int players) {
    {
      std::lock_guard lock(mutex);
      protocol::rooms::RoomInfo info;
      info.name = name;
      info.playerCount = players;
      info.maxPlayers = 8;
      state.rooms.push_back({"vantrell\nv1", dir->NewSerial(), state.ports[0], info});
      state.roomCount = state.rooms.size();
    }
    dir->MarkDirty();
  }
};

template <class F>
bool WaitFor(F done, double seconds = 10) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace

TEST(RedisClient, SpeaksBinarySafeAndSaysWhenRedisIsAway) {
  rooms_test::RedisProcess redis;
  ASSERT_TRUE(redis.Running());
  RedisClient c("127.0.0.1", redis.port, 0.5);
  RedisReply r;
  const std::string binary("a\0b\r\n$3", 7);
  ASSERT_TRUE(c.Command({"SET", "k", binary}, r)) << c.Error();
  ASSERT_TRUE(c.Command({"GET", "k"}, r));
  EXPECT_EQ(r.text, binary);
  std::vector<RedisReply> replies;
  ASSERT_TRUE(c.Pipeline({{"INCR", "n"}, {"INCR", "n"}, {"NOSUCHCOMMAND"}}, replies));
  ASSERT_EQ(replies.size(), 3u);
  EXPECT_EQ(replies[1].integer, 2);
  EXPECT_TRUE(replies[2].IsError());

  redis.Stop(SIGKILL);
  EXPECT_FALSE(c.Command({"GET", "k"}, r));
  EXPECT_NE(c.Error().find("Redis"), std::string::npos) << c.Error();
  // Back on the same port: the next call reconnects by itself.
  ASSERT_TRUE(redis.Start());
  EXPECT_TRUE(c.Command({"PING"}, r)) << c.Error();
  EXPECT_EQ(r.text, "PONG");
}

TEST(RedisDirectory, NamesAreClaimedOnceAndNodesSeeEachOthersRooms) {
  rooms_test::RedisProcess redis;
  ASSERT_TRUE(redis.Running());
  const DirectoryConfig c = Config(redis, "unit-" + std::to_string(getpid()));
  Fake a(c, "10.1.0.1", 5055), b(c, "10.1.0.2", 6000);
  a.Start();
  b.Start();
  ASSERT_TRUE(a.dir->Available() && b.dir->Available());
  const ClusterDirectory::Where mine{Kind::Mine, a.dir->NodeId(), "10.1.0.1", 0};
  EXPECT_EQ(a.dir->Claim(0, "vantrell\nv1", "Dust", mine, 5).kind, Kind::Mine);
  // The same node again keeps it; another node is told who has it.
  EXPECT_EQ(a.dir->Claim(0, "vantrell\nv1", "Dust", mine, 5).kind, Kind::Mine);
  const ClusterDirectory::Where bMine{Kind::Mine, b.dir->NodeId(), "10.1.0.2", 0};
  a.Hold("Dust", 3);
  ASSERT_TRUE(WaitFor([&] { return b.dir->RemoteRooms("vantrell\nv1").size() == 1; }));
  const ClusterDirectory::Where taken = b.dir->Claim(0, "vantrell\nv1", "Dust", bMine, 5);
  EXPECT_EQ(taken.kind, Kind::Other);
  EXPECT_EQ(taken.host, "10.1.0.1");
  EXPECT_EQ(taken.port, 5055);
  EXPECT_EQ(b.dir->Locate(0, "vantrell\nv1", "Dust").kind, Kind::Other);
  EXPECT_EQ(b.dir->Locate(0, "vantrell\nv1", "Nowhere").kind, Kind::Absent);
  EXPECT_EQ(b.dir->RemoteRooms("vantrell\nv1")[0].info.playerCount, 3);
  EXPECT_TRUE(b.dir->RemoteRooms("other\nv1").empty());
  // Least loaded: B holds nothing, so A sends new rooms there.
  EXPECT_EQ(a.dir->ChooseNode(1, 10).kind, Kind::Other);
  EXPECT_EQ(b.dir->ChooseNode(0, 10).kind, Kind::Mine);
  EXPECT_EQ(b.dir->ChooseNode(10, 10).kind, Kind::Other) << "a full node sends new rooms on";

  // A stops on purpose: its rooms and names go at once, not after the expiry.
  a.dir->Stop();
  ASSERT_TRUE(WaitFor([&] { return b.dir->RemoteRooms("vantrell\nv1").empty(); }, 0.9));
  EXPECT_EQ(b.dir->Claim(0, "vantrell\nv1", "Dust", bMine, 5).kind, Kind::Mine);
}

TEST(RedisDirectory, ABrokenEntryOfAnotherNodeIsLeftOut) {
  rooms_test::RedisProcess redis;
  ASSERT_TRUE(redis.Running());
  const std::string cluster = "unit-" + std::to_string(getpid());
  const DirectoryConfig c = Config(redis, cluster);
  RedisClient raw("127.0.0.1", redis.port, 0.5);
  RedisReply r;
  const std::string prefix = "vr:" + cluster + ":";
  // Each a node's registration that must not reach players' redirects or crash a reader.
  const std::vector<std::pair<std::string, std::string>> broken = {
      {"n1", "not json"},
      {"n2", R"({"host": "evil host; rm", "ports": [5055], "rooms": 0, "maxRooms": 9, "online": {}})"},
      {"n3", R"({"host": "10.0.0.3", "ports": [], "rooms": 0, "maxRooms": 9, "online": {}})"},
      {"n4", R"({"host": "10.0.0.4", "ports": [70000], "rooms": 0, "maxRooms": 9, "online": {}})"},
      {"n5", R"({"host": "10.0.0.5", "ports": [5055], "rooms": "many", "maxRooms": 9, "online": {}})"},
  };
  for (const auto& [id, info] : broken) {
    ASSERT_TRUE(raw.Command({"HSET", prefix + "node:" + id, "info", info, "r:1:5055:zz", "\xc1garbage"}, r));
    ASSERT_TRUE(raw.Command({"SADD", prefix + "nodes", id}, r));
  }
  ASSERT_TRUE(raw.Command({"HSET", prefix + "node:good", "info",
                           R"({"host": "10.0.0.9", "ports": [5055], "rooms": 1, "maxRooms": 9, "online": {}})",
                           "r:7:5055:76616e7472656c6c0a7631", "\xc1not a room list"},
                          r));
  ASSERT_TRUE(raw.Command({"SADD", prefix + "nodes", "good"}, r));
  Fake a(c, "10.1.0.1", 5055);
  a.Start();
  ASSERT_TRUE(a.dir->Available());
  EXPECT_EQ(a.dir->Status().nodes, 2u) << "only the good one besides itself";
  EXPECT_TRUE(a.dir->RemoteRooms("vantrell\nv1").empty()) << "its undecodable room is left out";
}

TEST(DirectoryConfig, KeysAreCheckedAndOffByDefault) {
  auto sample = LoadServerConfig(std::string(std::getenv("VANTRELL_SOURCE_DIR")) + "/assets/rooms/cluster-node.json");
  ASSERT_TRUE(sample) << sample.error;
  EXPECT_TRUE(sample.config.directory.Enabled());
  EXPECT_EQ(sample.config.directory.expirySeconds, 5);
  EXPECT_FALSE(ParseServerConfig("{}").config.directory.Enabled());
  EXPECT_TRUE(ParseServerConfig("{}").config.metrics.empty());
  auto ok = ParseServerConfig(
      R"({"directory": {"redis": "10.0.0.5:6380", "cluster": "eu-1", "publicHost": "rooms-1.example.net",
          "expirySeconds": 8}, "metrics": "127.0.0.1:9105"})");
  ASSERT_TRUE(ok) << ok.error;
  EXPECT_EQ(ok.config.directory.redisHost, "10.0.0.5");
  EXPECT_EQ(ok.config.directory.redisPort, 6380);
  EXPECT_EQ(ok.config.directory.cluster, "eu-1");
  EXPECT_EQ(ok.config.directory.publicHost, "rooms-1.example.net");
  EXPECT_EQ(ok.config.directory.expirySeconds, 8);
  EXPECT_EQ(ok.config.metrics, "127.0.0.1:9105");
  for (const char* bad : {
           R"({"directory": {}})",
           R"({"directory": {"redis": "nohost"}})",
           R"({"directory": {"redis": "h:0"}})",
           R"({"directory": {"redis": "h:99999"}})",
           R"({"directory": {"redis": "h:1", "cluster": "a:b"}})",
           R"({"directory": {"redis": "h:1", "publicHost": "a b"}})",
           R"({"directory": {"redis": "h:1", "expirySeconds": 0.1}})",
           R"({"directory": {"redis": "h:1", "expirySeconds": 2, "timeoutSeconds": 1.5}})",
           R"({"directory": {"redis": "h:1", "password": "x"}})",
           R"({"metrics": 9105})",
           R"({"metrics": "localhost"})",
       })
    EXPECT_FALSE(ParseServerConfig(bad)) << bad;
}

TEST(RoomsMetrics, PrometheusTextWithEveryFamilyTypedOnce) {
  MetricsInput in;
  ServerStats s;
  s.rooms = 3;
  s.peers = 7;
  s.messagesIn = 100;
  s.refusals["WriteDenied"] = 2;
  s.refusals["Join\"odd\\"] = 1;
  in.hosts = {s, s};
  in.directory = ClusterDirectory::Stats{true, 3, 9, 0};
  in.cpuSeconds = 1.5;
  const std::string text = RenderRoomsMetrics(in);
  EXPECT_NE(text.find("vantrell_rooms_rooms{host=\"1\"} 3\n"), std::string::npos) << text;
  EXPECT_NE(text.find("vantrell_rooms_refusals_total{reason=\"WriteDenied\"} 4\n"), std::string::npos) << text;
  EXPECT_NE(text.find("vantrell_rooms_refusals_total{reason=\"Join\\\"odd\\\\\"} 2\n"), std::string::npos) << text;
  EXPECT_NE(text.find("vantrell_rooms_directory_nodes 3\n"), std::string::npos);
  EXPECT_NE(text.find("process_cpu_seconds_total 1.5\n"), std::string::npos);
  // Every sample's family is declared once, before its samples.
  std::set<std::string> typed;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("# TYPE ", 0) == 0) {
      const std::string name = line.substr(7, line.find(' ', 7) - 7);
      EXPECT_TRUE(typed.insert(name).second) << name;
    } else if (line[0] != '#') {
      const std::string name = line.substr(0, line.find_first_of("{ "));
      EXPECT_TRUE(typed.count(name)) << line;
    }
  }
  MetricsInput alone;
  EXPECT_NE(RenderRoomsMetrics(alone).find("vantrell_rooms_directory_shared 0\n"), std::string::npos);
}
