// Load on the real vantrell-rooms over UDP on 127.0.0.1: R rooms of 16 clients, each streaming
// one view at 10 or 20 per second and sending a remote call every second. Reports delivered
// messages per second, per-message latency p50/p99 and the server's CPU time; the same traffic
// through a bare ENet relay (no decoding, no rooms) gives the transport's own limit.
#include <benchmark/benchmark.h>
#include <enet/enet.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "protocol/rooms/Codec.hpp"
#include "support/EnetTestLink.hpp"
#include "support/RoomsProcess.hpp"

namespace pr = protocol::rooms;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kPlayersPerRoom = 16;
constexpr double kMeasureSeconds = 3.0;
const Clock::time_point kEpoch = Clock::now();

double Seconds() { return std::chrono::duration<double>(Clock::now() - kEpoch).count(); }

std::string BinaryDir() {
  if (const char* d = std::getenv("VANTRELL_BINARY_DIR")) return d;
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string path(exe, n > 0 ? size_t(n) : 0);
  for (int i = 0; i < 3; ++i) path = path.substr(0, path.rfind('/'));  // bench/rooms_load/rooms_load
  return path;
}

double ProcessCpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  auto close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(text.substr(close + 2));
  std::string field;
  unsigned long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stoul(field);
    if (i == 15) stime = std::stoul(field);
  }
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

double ThreadCpuSeconds(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return double(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

// A bare relay: every packet goes to the other peers of its group of 16, unread.
class EchoRelay {
 public:
  EchoRelay() {
    enet_initialize();
    ENetAddress a{};
    enet_address_set_host_ip(&a, "127.0.0.1");
    a.port = 0;
    host_ = enet_host_create(&a, 4000, pr::kChannelCount, 0, 0);
    ENetAddress bound{};
    enet_socket_get_address(host_->socket, &bound);
    port = bound.port;
    thread_ = std::thread([this] { Run(); });
    while (!cpuReady_) std::this_thread::yield();
  }
  ~EchoRelay() {
    stop_ = true;
    thread_.join();
    enet_host_destroy(host_);
  }
  double CpuSeconds() const { return ThreadCpuSeconds(cpuClock_); }
  uint16_t port = 0;

 private:
  void Run() {
    pthread_getcpuclockid(pthread_self(), &cpuClock_);
    cpuReady_ = true;
    std::vector<std::vector<ENetPeer*>> groups;
    ENetEvent e;
    while (!stop_) {
      if (enet_host_service(host_, &e, 5) <= 0) continue;
      do {
        if (e.type == ENET_EVENT_TYPE_CONNECT) {
          if (groups.empty() || groups.back().size() == kPlayersPerRoom) groups.emplace_back();
          groups.back().push_back(e.peer);
          e.peer->data = reinterpret_cast<void*>(uintptr_t(groups.size() - 1));
        } else if (e.type == ENET_EVENT_TYPE_RECEIVE) {
          for (ENetPeer* p : groups[uintptr_t(e.peer->data)]) {
            if (p == e.peer) continue;
            ENetPacket* copy = enet_packet_create(e.packet->data, e.packet->dataLength, e.packet->flags);
            enet_peer_send(p, e.channelID, copy);
          }
          enet_packet_destroy(e.packet);
        }
      } while (enet_host_check_events(host_, &e) > 0 || enet_host_service(host_, &e, 0) > 0);
      enet_host_flush(host_);
    }
  }
  ENetHost* host_ = nullptr;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> cpuReady_{false};
  clockid_t cpuClock_{};
};

struct LoadResult {
  uint64_t delivered = 0;
  std::vector<double> latencies;
  bool ok = true;
};

struct Client {
  std::unique_ptr<rooms_test::EnetTestLink> link;
  bool up = false;
  bool joined = false;
  int32_t actor = 0;
  double nextStream = 0;
  double nextCall = 0;
  uint32_t sequence = 0;
};

// Runs the traffic against `port`. With `rooms`, clients speak the room protocol; else they
// only send the same encoded messages to the relay.
LoadResult RunLoad(uint16_t port, int roomCount, double rate, bool rooms, const std::function<void()>& measureStart) {
  LoadResult result;
  std::vector<Client> clients(size_t(roomCount * kPlayersPerRoom));
  for (auto& c : clients) {
    c.link = std::make_unique<rooms_test::EnetTestLink>("127.0.0.1", port);
    c.link->Connect();
  }
  bool measuring = false;
  auto pump = [&](Client& c, size_t index) {
    pr::LinkEvent e;
    while (c.link->Poll(e)) {
      if (e.kind == pr::LinkEvent::Kind::Connected) {
        c.up = true;
        if (rooms) {
          c.link->Send(pr::Channel::Reliable, pr::Encode(pr::Connect{pr::kProtocolVersion, "vantrell", "load", "bot"}));
          c.link->Send(pr::Channel::Reliable,
                       pr::Encode(pr::JoinOrCreate{"load" + std::to_string(index / kPlayersPerRoom), {}, true}));
        } else {
          c.joined = true;
        }
      } else if (e.kind == pr::LinkEvent::Kind::Received) {
        double sent = -1;
        if (auto s = pr::DecodeServerMessage(e.bytes)) {
          if (auto j = std::get_if<pr::Joined>(&*s.message)) {
            c.actor = j->localActor;
            c.joined = true;
            c.link->Send(pr::Channel::Reliable, pr::Encode(pr::Instantiate{c.actor * 1000 + 1, "Player", {}, {}, {}}));
          } else if (auto st = std::get_if<pr::StreamRelayed>(&*s.message)) {
            sent = st->sendTime;
          } else if (auto r = std::get_if<pr::RpcRelayed>(&*s.message)) {
            if (!r->params.empty()) sent = std::get<double>(r->params[0]);
          }
        } else if (auto m = pr::DecodeClientMessage(e.bytes)) {
          if (auto st = std::get_if<pr::StreamUpdate>(&*m.message)) sent = st->sendTime;
          if (auto r = std::get_if<pr::RpcCall>(&*m.message)) sent = std::get<double>(r->params[0]);
        }
        if (sent >= 0 && measuring) {
          ++result.delivered;
          result.latencies.push_back(Seconds() - sent);
        }
      } else if (e.kind == pr::LinkEvent::Kind::Disconnected) {
        result.ok = false;
      }
    }
  };
  // Connect and join, bounded.
  double deadline = Seconds() + 30;
  while (Seconds() < deadline) {
    bool all = true;
    for (size_t i = 0; i < clients.size(); ++i) {
      pump(clients[i], i);
      clients[i].link->Flush();
      all = all && clients[i].joined;
    }
    if (all) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Let instantiations settle, then measure.
  double settle = Seconds() + 0.3;
  while (Seconds() < settle)
    for (size_t i = 0; i < clients.size(); ++i) pump(clients[i], i);
  double start = Seconds();
  for (size_t i = 0; i < clients.size(); ++i) {
    clients[i].nextStream = start + (double(i) / double(clients.size())) / rate;
    clients[i].nextCall = start + double(i) / double(clients.size());
  }
  measuring = true;
  measureStart();
  const pr::Vector3 pos{1, 2, 3};
  while (Seconds() < start + kMeasureSeconds) {
    double now = Seconds();
    for (size_t i = 0; i < clients.size(); ++i) {
      Client& c = clients[i];
      int32_t view = c.actor * 1000 + 1;
      if (now >= c.nextStream) {
        c.nextStream += 1.0 / rate;
        // The record of a player: position, aim, weapon, firing, movement state.
        pr::StreamUpdate s{view, ++c.sequence, now, {pos, pr::Quaternion{}, int32_t(3), false, int32_t(1)}};
        c.link->Send(pr::Channel::Unreliable, pr::Encode(s));
      }
      if (now >= c.nextCall) {
        c.nextCall += 1.0;
        c.link->Send(pr::Channel::Reliable,
                     pr::Encode(pr::RpcCall{view, "FireRemoteRPC", pr::RpcTarget::Others, {now}}));
      }
      pump(c, i);
      c.link->Flush();
    }
  }
  measuring = false;
  for (auto& c : clients) c.link->Disconnect();
  for (int i = 0; i < 50; ++i)
    for (size_t k = 0; k < clients.size(); ++k) clients[k].link->Flush();
  return result;
}

void Report(benchmark::State& state, LoadResult& r, double cpuSeconds) {
  std::sort(r.latencies.begin(), r.latencies.end());
  auto pct = [&](double q) {
    return r.latencies.empty() ? 0.0 : r.latencies[size_t(q * double(r.latencies.size() - 1))];
  };
  state.counters["delivered_per_s"] = double(r.delivered) / kMeasureSeconds;
  state.counters["latency_p50_ms"] = pct(0.50) * 1000;
  state.counters["latency_p99_ms"] = pct(0.99) * 1000;
  state.counters["server_cpu_s"] = cpuSeconds;
  state.counters["server_cpu_share"] = cpuSeconds / kMeasureSeconds;
  if (!r.ok) state.SkipWithError("a client was disconnected");
}

void BM_RoomsLoad(benchmark::State& state) {
  const int roomCount = int(state.range(0));
  const double rate = double(state.range(1));
  setenv("VANTRELL_BINARY_DIR", BinaryDir().c_str(), 0);
  std::string config = "/tmp/vantrell-rooms-bench-" + std::to_string(getpid()) + ".json";
  std::ofstream(config) << R"({"appIds": ["vantrell"], "logLevel": "warn"})";
  rooms_test::RoomsProcess server({"--listen", "127.0.0.1:0", "--config", config});
  if (server.port == 0) {
    state.SkipWithError("vantrell-rooms did not start");
    for (auto _ : state) {
    }
    return;
  }
  for (auto _ : state) {
    double cpuStart = 0;
    LoadResult r = RunLoad(server.port, roomCount, rate, true, [&] { cpuStart = ProcessCpuSeconds(server.pid); });
    Report(state, r, ProcessCpuSeconds(server.pid) - cpuStart);
  }
  server.Stop();
  std::remove(config.c_str());
}

void BM_EnetRelayBaseline(benchmark::State& state) {
  const int roomCount = int(state.range(0));
  const double rate = double(state.range(1));
  EchoRelay relay;
  for (auto _ : state) {
    double cpuStart = 0;
    LoadResult r = RunLoad(relay.port, roomCount, rate, false, [&] { cpuStart = relay.CpuSeconds(); });
    Report(state, r, relay.CpuSeconds() - cpuStart);
  }
}

}  // namespace

BENCHMARK(BM_RoomsLoad)
    ->ArgNames({"rooms", "rate"})
    ->ArgsProduct({{1, 4}, {10, 20}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK(BM_EnetRelayBaseline)
    ->ArgNames({"rooms", "rate"})
    ->ArgsProduct({{1, 4}, {10, 20}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

BENCHMARK_MAIN();
