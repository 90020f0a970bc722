// Load on the real vantrell-rooms over UDP on 127.0.0.1: R rooms of 16 clients, each streaming
// one view at 10 or 20 per second and sending a remote call every second. Reports delivered
// messages per second, per-message latency p50/p99 and the server's CPU time; the same traffic
// through a bare ENet relay (no decoding, no rooms) gives the transport's own limit. The scale
// case (BM_RoomsScale) steps the room count at 20 per second until delivery or p99 fails, for
// both, and reports rooms per core; the clients run on their own threads and are counted apart.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <enet/enet.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <thread>

#include "protocol/rooms/Codec.hpp"
#include "protocol/rooms/Link.hpp"
#include "support/RoomsProcess.hpp"

namespace pr = protocol::rooms;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kPlayersPerRoom = 16;
constexpr double kMeasureSeconds = 5.0;
// After the window the clients go on reading this long, so that a client thread that fell
// behind (a busy machine) still counts what was sent in the window: what arrives late is late,
// not lost.
constexpr double kDrainSeconds = 1.0;
constexpr size_t kClientThreads = 8;
// A scale step meets the bound with every message delivered and p99 under 2 ms.
constexpr double kP99BoundSeconds = 0.002;
// The scale case climbs on past a missed step until the server loses a message or its p99 reaches this.
constexpr double kSaturatedP99Seconds = 0.005;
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

// CPU time of a process or a thread (its /proc stat), in user space and in the kernel.
struct CpuTimes {
  double user = 0, sys = 0;
  double Total() const { return user + sys; }
  CpuTimes operator-(const CpuTimes& o) const { return {user - o.user, sys - o.sys}; }
};

CpuTimes StatCpu(const std::string& statPath) {
  std::ifstream in(statPath);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  auto close = text.rfind(')');
  if (close == std::string::npos) return {};
  std::istringstream rest(text.substr(close + 2));
  std::string field;
  unsigned long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stoul(field);
    if (i == 15) stime = std::stoul(field);
  }
  const double tick = double(sysconf(_SC_CLK_TCK));
  return {double(utime) / tick, double(stime) / tick};
}

CpuTimes ProcessCpu(pid_t pid) { return StatCpu("/proc/" + std::to_string(pid) + "/stat"); }
double ProcessCpuSeconds(pid_t pid) { return ProcessCpu(pid).Total(); }

double ThreadCpuSeconds(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return double(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

// Datagrams the kernel dropped because a socket's receive buffer was full, from /proc/net/udp:
// on the server's sockets and on the bench clients' own. Loss in a step is one of these, or the
// relay's throttle.
struct UdpDrops {
  uint64_t server = 0, clients = 0;
};

std::set<unsigned long> SocketInodes(pid_t pid) {
  std::set<unsigned long> out;
  const std::string dir = "/proc/" + std::to_string(pid) + "/fd";
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      char target[256];
      ssize_t n = readlink((dir + "/" + e->d_name).c_str(), target, sizeof target - 1);
      if (n <= 0) continue;
      target[n] = 0;
      unsigned long inode = 0;
      if (std::sscanf(target, "socket:[%lu]", &inode) == 1) out.insert(inode);
    }
    closedir(d);
  }
  return out;
}

// `serverPid`: the room server's sockets are the server's; else the socket on `serverPort` is.
UdpDrops ReadUdpDrops(pid_t serverPid, uint16_t serverPort) {
  UdpDrops drops;
  const auto server = serverPid ? SocketInodes(serverPid) : std::set<unsigned long>{};
  const auto mine = SocketInodes(getpid());
  std::ifstream in("/proc/net/udp");
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    char local[64];
    unsigned long inode = 0, d = 0;
    unsigned port = 0;
    // sl local rem st tx:rx tr:when retrnsmt uid timeout inode ref pointer drops
    if (std::sscanf(line.c_str(), " %*s %63s %*s %*s %*s %*s %*s %*s %*s %lu %*s %*s %lu", local, &inode, &d) != 3)
      continue;
    if (const char* colon = std::strchr(local, ':')) port = unsigned(std::strtoul(colon + 1, nullptr, 16));
    const bool isServer = serverPid ? server.count(inode) > 0 : port == serverPort;
    if (isServer)
      drops.server += d;
    else if (mine.count(inode))
      drops.clients += d;
  }
  return drops;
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
    // The same socket buffers as the room server's.
    enet_socket_set_option(host_->socket, ENET_SOCKOPT_RCVBUF, 8 * 1024 * 1024);
    enet_socket_set_option(host_->socket, ENET_SOCKOPT_SNDBUF, 8 * 1024 * 1024);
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
  // User and kernel time of the relay's thread (clock ticks; CpuSeconds is the precise total).
  CpuTimes Cpu() const { return StatCpu("/proc/self/task/" + std::to_string(tid_) + "/stat"); }
  uint16_t port = 0;

 private:
  void Run() {
    pthread_getcpuclockid(pthread_self(), &cpuClock_);
    tid_ = gettid();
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
  pid_t tid_ = 0;
};

struct LoadResult {
  uint64_t sent = 0;
  uint64_t delivered = 0;
  std::vector<double> latencies;
  double clientCpuSeconds = 0;      // the bench's own clients, reported apart
  uint64_t datagramsToClients = 0;  // UDP datagrams the clients received in the window and drain
  bool ok = true;
};

// One bench client: an ENet peer on its thread's shared client host.
struct Client {
  ENetPeer* peer = nullptr;
  size_t index = 0;
  bool joined = false;
  size_t views = 0;       // roommates' views this client knows; ready at 15
  uint16_t movingTo = 0;  // redirected: connects to this port once the old connection is closed
  int32_t actor = 0;
  double nextStream = 0;
  double nextCall = 0;
  uint32_t sequence = 0;
};

struct Shared {
  std::atomic<int> joined{0};
  std::atomic<int> ready{0};  // clients that know every roommate's view
  std::atomic<bool> failed{false};
  std::atomic<double> start{0};  // set once every client is in; 0 until then
};

void SendBytes(ENetPeer* peer, pr::Channel channel, const std::vector<uint8_t>& bytes) {
  const bool reliable = channel == pr::Channel::Reliable;
  ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
  if (enet_peer_send(peer, uint8_t(channel), packet) != 0) enet_packet_destroy(packet);
}

ENetPeer* ConnectPeer(ENetHost* host, uint16_t port, Client& c) {
  ENetAddress a{};
  enet_address_set_host_ip(&a, "127.0.0.1");
  a.port = port;
  ENetPeer* peer = enet_host_connect(host, &a, pr::kChannelCount, 0);
  if (peer) {
    peer->data = &c;
    enet_peer_timeout(peer, 0, 10000, 10000);
  }
  return peer;
}

// One thread's share of the clients: connect and join, then the traffic. All its clients are
// peers of one ENet host (one socket), serviced in one loop: a client costs what its traffic
// costs, not a socket and a service call of its own. A join sent on to another host of the
// service is followed there.
LoadResult RunSlice(uint16_t port, size_t thread, size_t first, size_t count, double rate, bool rooms, Shared& shared) {
  LoadResult result;
  std::vector<Client> clients(count);
  // Each thread speaks from its own loopback address: the server's per-address limit then sees
  // a few hundred connections from each, as from a few hundred players behind one gateway.
  ENetAddress local{};
  enet_address_set_host_ip(&local, ("127.0.0." + std::to_string(10 + thread)).c_str());
  local.port = 0;
  ENetHost* host = enet_host_create(&local, count * 2 + 8, pr::kChannelCount, 0, 0);
  if (!host) {
    result.ok = false;
    shared.failed = true;
    return result;
  }
  enet_socket_set_option(host->socket, ENET_SOCKOPT_RCVBUF, 8 * 1024 * 1024);
  enet_socket_set_option(host->socket, ENET_SOCKOPT_SNDBUF, 8 * 1024 * 1024);
  host->maximumPacketSize = pr::kMaxServerMessageBytes;
  for (size_t i = 0; i < count; ++i) {
    clients[i].index = first + i;
    clients[i].peer = ConnectPeer(host, port, clients[i]);
    if (!clients[i].peer) shared.failed = true;
  }
  bool measuring = false;
  double stop = 0;
  pr::DecodeLimits limits;
  limits.maxMessageBytes = pr::kMaxServerMessageBytes;
  std::vector<double> sent;
  auto take = [&](Client& c, pr::ServerMessage& m) -> double {
    if (auto j = std::get_if<pr::Joined>(&m)) {
      c.actor = j->localActor;
      c.joined = true;
      shared.joined++;
      SendBytes(c.peer, pr::Channel::Reliable, pr::Encode(pr::Instantiate{c.actor * 1000 + 1, "Player", {}, {}, {}}));
      c.views = j->instantiations.size();
      if (c.views == kPlayersPerRoom - 1) shared.ready++;
    } else if (std::get_if<pr::Instantiated>(&m)) {
      if (++c.views == kPlayersPerRoom - 1) shared.ready++;
    } else if (auto st = std::get_if<pr::StreamRelayed>(&m)) {
      return st->sendTime;
    } else if (auto r = std::get_if<pr::RpcRelayed>(&m)) {
      if (!r->params.empty()) return std::get<double>(r->params[0]);
    } else if (auto to = std::get_if<pr::Redirected>(&m)) {
      // The room lives on another host: leave this one, then ask there (as the game's client
      // does, so that the service never counts the player twice).
      c.movingTo = uint16_t(to->port);
      enet_peer_disconnect_later(c.peer, pr::kEnetGoodbyeData);
    }
    return -1;
  };
  auto service = [&] {
    ENetEvent e;
    bool any = false;
    while (enet_host_service(host, &e, 0) > 0) {
      any = true;
      auto* c = static_cast<Client*>(e.peer->data);
      if (e.type == ENET_EVENT_TYPE_CONNECT && c) {
        // ENet's throttle drops unreliable sends whenever a round trip comes in slower than the
        // last; the room server turns it off on both ends (it tells the client so), the bare
        // relay does not, so the clients turn it off themselves for the relay's sake.
        enet_peer_throttle_configure(e.peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_ACCELERATION,
                                     0);
        if (rooms) {
          SendBytes(c->peer, pr::Channel::Reliable,
                    pr::Encode(pr::Connect{pr::kProtocolVersion, "vantrell", "load", "bot"}));
          SendBytes(c->peer, pr::Channel::Reliable,
                    pr::Encode(pr::JoinOrCreate{"load" + std::to_string(c->index / kPlayersPerRoom), {}, true}));
        } else if (!c->joined) {
          c->joined = true;
          shared.joined++;
          shared.ready++;
        }
      } else if (e.type == ENET_EVENT_TYPE_RECEIVE) {
        sent.clear();
        if (c && rooms) {
          for (size_t offset = 0; offset < e.packet->dataLength;) {
            auto m = pr::DecodeServerMessageAt(std::span<const uint8_t>(e.packet->data, e.packet->dataLength), offset,
                                               limits);
            if (!m) break;
            sent.push_back(take(*c, *m.message));
          }
        } else if (c) {
          if (auto m = pr::DecodeClientMessage(std::span<const uint8_t>(e.packet->data, e.packet->dataLength))) {
            if (auto st = std::get_if<pr::StreamUpdate>(&*m.message)) sent.push_back(st->sendTime);
            if (auto r = std::get_if<pr::RpcCall>(&*m.message)) sent.push_back(std::get<double>(r->params[0]));
          }
        }
        enet_packet_destroy(e.packet);
        const double now = Seconds();
        for (double t : sent) {
          // Counted when sent inside the window, whenever it arrives.
          if (t >= 0 && measuring && t < stop) {
            ++result.delivered;
            result.latencies.push_back(now - t);
          }
        }
      } else if (e.type == ENET_EVENT_TYPE_DISCONNECT && c && c->movingTo) {
        c->peer = ConnectPeer(host, c->movingTo, *c);
        c->movingTo = 0;
        if (!c->peer) shared.failed = true;
      } else if (e.type == ENET_EVENT_TYPE_DISCONNECT && c) {
        result.ok = false;
        shared.failed = true;
      }
    }
    return any;
  };
  // Connect and join, bounded; then wait for the common start.
  const double deadline = Seconds() + 60;
  while (shared.start.load() == 0 && !shared.failed && Seconds() < deadline) {
    service();
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  const double start = shared.start.load();
  if (start == 0) {
    result.ok = false;
    enet_host_destroy(host);
    return result;
  }
  while (Seconds() < start) service();
  const size_t total = size_t(shared.joined.load());
  for (size_t i = 0; i < clients.size(); ++i) {
    const double slot = double(first + i) / double(std::max<size_t>(total, 1));
    clients[i].nextStream = start + slot / rate;
    clients[i].nextCall = start + slot;
  }
  measuring = true;
  const uint32_t datagramsBefore = host->totalReceivedPackets;
  stop = start + kMeasureSeconds;
  const pr::Vector3 pos{1, 2, 3};
  // Sends for the window, then drains what is still on its way.
  while (Seconds() < stop + kDrainSeconds) {
    const double now = Seconds();
    for (Client& c : clients) {
      int32_t view = c.actor * 1000 + 1;
      if (now < stop && now >= c.nextStream) {
        c.nextStream += 1.0 / rate;
        ++result.sent;
        // The record of a player: position, aim, weapon, firing, movement state.
        pr::StreamUpdate st{view, ++c.sequence, now, {pos, pr::Quaternion{}, int32_t(3), false, int32_t(1)}};
        SendBytes(c.peer, pr::Channel::Unreliable, pr::Encode(st));
      }
      if (now < stop && now >= c.nextCall) {
        c.nextCall += 1.0;
        ++result.sent;
        SendBytes(c.peer, pr::Channel::Reliable,
                  pr::Encode(pr::RpcCall{view, "FireRemoteRPC", pr::RpcTarget::Others, {now}}));
      }
    }
    const bool busy = service();
    enet_host_flush(host);
    // An idle sweep yields the core, so that the clients leave the server and each other room.
    if (!busy) std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  measuring = false;
  result.datagramsToClients = uint32_t(host->totalReceivedPackets - datagramsBefore);
  for (auto& c : clients)
    if (c.peer) enet_peer_disconnect(c.peer, pr::kEnetGoodbyeData);
  for (int i = 0; i < 50; ++i) {
    ENetEvent e;
    while (enet_host_service(host, &e, 1) > 0)
      if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
  }
  enet_host_destroy(host);
  return result;
}

// Client threads: one per 200 clients, as many as the machine has cores to spare beside the
// servers (VANTRELL_BENCH_CLIENT_THREADS overrides).
size_t ClientThreads(size_t clients, size_t serverThreads) {
  size_t cap = kClientThreads;
  if (const char* t = std::getenv("VANTRELL_BENCH_CLIENT_THREADS")) {
    cap = size_t(std::max(1, std::atoi(t)));
  } else {
    const size_t cores = std::max(2u, std::thread::hardware_concurrency());
    cap = std::clamp<size_t>(cores > serverThreads + 2 ? cores - serverThreads - 2 : 1, 1, kClientThreads);
  }
  return std::clamp<size_t>(clients / 200 + 1, 1, cap);
}

// Runs the traffic against `port` on client threads. With `rooms`, clients speak the room
// protocol; else they only send the same encoded messages to the relay.
LoadResult RunLoad(uint16_t port, int roomCount, double rate, bool rooms, const std::function<void()>& measureStart,
                   size_t serverThreads = 1, const std::function<void()>& measureEnd = {}) {
  enet_initialize();
  const size_t clients = size_t(roomCount * kPlayersPerRoom);
  const size_t threads = ClientThreads(clients, serverThreads);
  Shared shared;
  std::vector<LoadResult> parts(threads);
  std::vector<std::thread> workers;
  const size_t per = (clients + threads - 1) / threads;
  for (size_t t = 0; t < threads; ++t) {
    const size_t first = t * per, count = std::min(per, clients - std::min(clients, first));
    workers.emplace_back([&, t, first, count] { parts[t] = RunSlice(port, t, first, count, rate, rooms, shared); });
  }
  // The measurement starts once every client knows the views of all its roommates: the server
  // drops a stream for a view its sender does not own yet, so a stream sent before the sender's
  // own instantiation landed would count as lost.
  const double deadline = Seconds() + 60;
  while (shared.ready.load() < int(clients) && !shared.failed && Seconds() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  double start = Seconds() + 0.05;
  measureStart();
  double clientCpuMeasureStart = ProcessCpuSeconds(getpid());
  shared.start = start;
  if (measureEnd) {
    // Just after the window's drain, before the clients close their sockets.
    while (Seconds() < start + kMeasureSeconds + kDrainSeconds - 0.01)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    measureEnd();
  }
  for (auto& w : workers) w.join();
  LoadResult all;
  all.clientCpuSeconds = ProcessCpuSeconds(getpid()) - clientCpuMeasureStart;
  for (auto& p : parts) {
    all.delivered += p.delivered;
    all.sent += p.sent;
    all.ok = all.ok && p.ok;
    all.latencies.insert(all.latencies.end(), p.latencies.begin(), p.latencies.end());
    all.datagramsToClients += p.datagramsToClients;
  }
  all.ok = all.ok && shared.ready.load() == int(clients);
  return all;
}

double Percentile(std::vector<double>& v, double q) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[size_t(q * double(v.size() - 1))];
}

void Report(benchmark::State& state, LoadResult& r, double cpuSeconds) {
  state.counters["delivered_per_s"] = double(r.delivered) / kMeasureSeconds;
  state.counters["delivered_share"] = r.sent ? double(r.delivered) / double(r.sent * (kPlayersPerRoom - 1)) : 0;
  state.counters["latency_p50_ms"] = Percentile(r.latencies, 0.50) * 1000;
  state.counters["latency_p99_ms"] = Percentile(r.latencies, 0.99) * 1000;
  state.counters["server_cpu_s"] = cpuSeconds;
  state.counters["server_cpu_share"] = cpuSeconds / kMeasureSeconds;
  state.counters["server_cpu_us_per_msg"] = r.delivered ? cpuSeconds / double(r.delivered) * 1e6 : 0;
  if (!r.ok) state.SkipWithError("a client was disconnected");
}

// ENet walks every slot of a host on each service, so the server is sized as an operator would
// size it: its player cap (the slots of each host) is the step's clients and a margin.
// A client thread speaks for a few hundred players from one address (see RunSlice), so the
// per-address limits are lifted: several hosts' rooms wait for their creators from it at once.
std::string WriteServerConfig(size_t clients = 4000) {
  std::string config = "/tmp/vantrell-rooms-bench-" + std::to_string(getpid()) + ".json";
  const size_t peers = std::min<size_t>(clients + clients / 8 + 64, 4095);
  // VANTRELL_BENCH_BATCH_SECONDS tries another batch window than the server's default.
  const char* batch = std::getenv("VANTRELL_BENCH_BATCH_SECONDS");
  std::ofstream(config) << R"({"appIds": ["vantrell"], "logLevel": "info", )"
                        << (batch ? std::string(R"("batchSeconds": )") + batch + ", " : std::string())
                        << R"("limits": {"maxPeers": )" << peers
                        << R"(, "maxPeersPerAddress": 4095, "maxReservationsPerAddress": 4095}})";
  return config;
}

void BM_RoomsLoad(benchmark::State& state) {
  const int roomCount = int(state.range(0));
  const double rate = double(state.range(1));
  setenv("VANTRELL_BINARY_DIR", BinaryDir().c_str(), 0);
  std::string config = WriteServerConfig();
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

// One step of the scale case: R rooms at 20 per second against the room server or a fresh relay.
struct Step {
  int rooms = 0;
  double cpuSeconds = 0;
  CpuTimes cpu;  // the server's split between user space and the kernel (clock ticks)
  double clientCpuSeconds = 0;
  double delivered = 0;  // share of what should have arrived
  double p50 = 0, p99 = 0;
  uint64_t messages = 0;
  uint64_t datagrams = 0;  // what the server sent the clients
  UdpDrops drops;
  bool ok = false;
  bool Meets() const { return ok && delivered >= 1.0 && p99 < kP99BoundSeconds; }
  double PerMessage() const { return messages ? cpuSeconds / double(messages) : 0.0; }
  double RoomsPerCore() const { return cpuSeconds > 0 ? rooms / (cpuSeconds / kMeasureSeconds) : 0.0; }
};

Step RunStep(int rooms, const rooms_test::RoomsProcess* server, size_t hosts = 1) {
  Step s;
  s.rooms = rooms;
  LoadResult r;
  // Client sockets close with their threads, so their drops are read just before (the first
  // reading is taken at the measurement's start, when every client is in).
  UdpDrops before;
  if (server) {
    CpuTimes cpuStart;
    r = RunLoad(
        server->port, rooms, 20, true,
        [&] {
          cpuStart = ProcessCpu(server->pid);
          before = ReadUdpDrops(server->pid, 0);
        },
        hosts, [&] { s.drops = ReadUdpDrops(server->pid, 0); });
    s.cpu = ProcessCpu(server->pid) - cpuStart;
    s.cpuSeconds = s.cpu.Total();
    s.clientCpuSeconds = r.clientCpuSeconds;
  } else {
    EchoRelay relay;
    double cpuStart = 0;
    CpuTimes splitStart;
    r = RunLoad(
        relay.port, rooms, 20, false,
        [&] {
          cpuStart = relay.CpuSeconds();
          splitStart = relay.Cpu();
          before = ReadUdpDrops(0, relay.port);
        },
        1, [&] { s.drops = ReadUdpDrops(0, relay.port); });
    s.cpuSeconds = relay.CpuSeconds() - cpuStart;
    s.cpu = relay.Cpu() - splitStart;
    s.clientCpuSeconds = r.clientCpuSeconds - s.cpuSeconds;
  }
  s.drops.server -= std::min(s.drops.server, before.server);
  s.drops.clients -= std::min(s.drops.clients, before.clients);
  s.messages = r.delivered;
  s.datagrams = r.datagramsToClients;
  s.delivered = r.sent ? double(r.delivered) / double(r.sent * (kPlayersPerRoom - 1)) : 0;
  s.p50 = Percentile(r.latencies, 0.5);
  s.p99 = Percentile(r.latencies, 0.99);
  s.ok = r.ok;
  std::fprintf(
      stderr,
      "  %-6s %4d rooms: delivered %.4f, p50 %.2f ms, p99 %.2f ms, server cpu %.2f s (user %.2f, kernel %.2f), "
      "%.3f us/msg, %.2f msgs/datagram, clients %.2f s, receive-buffer drops: server %llu, clients %llu%s\n",
      server ? "rooms" : "relay", rooms, s.delivered, s.p50 * 1000, s.p99 * 1000, s.cpuSeconds, s.cpu.user, s.cpu.sys,
      s.PerMessage() * 1e6, s.datagrams ? double(s.messages) / double(s.datagrams) : 0.0, s.clientCpuSeconds,
      (unsigned long long)s.drops.server, (unsigned long long)s.drops.clients, s.Meets() ? "" : "  (misses the bound)");
  return s;
}

// Steps the room count on the room server and on the relay alike. Only a step that meets the
// bound (everything delivered, p99 under 2 ms) counts: rooms per core is the best such step's
// room count over the share of one core the server used there; the CPU ratio to the relay is
// taken at every step where the relay meets the bound, and the worst of those is reported.
void BM_RoomsScale(benchmark::State& state) {
  setenv("VANTRELL_BINARY_DIR", BinaryDir().c_str(), 0);
  const size_t hosts = size_t(state.range(0));
  // 250 rooms are 4,000 clients: about what one ENet host (the lobby's, where every client
  // arrives first) can hold.
  std::vector<int> steps = {25, 50, 100, 150, 200, 250};
  // VANTRELL_BENCH_STEPS="200,250" runs only those steps (a saturated one still ends the climb).
  if (const char* list = std::getenv("VANTRELL_BENCH_STEPS")) {
    steps.clear();
    std::istringstream in(list);
    for (std::string item; std::getline(in, item, ',');)
      if (int n = std::atoi(item.c_str()); n > 0) steps.push_back(n);
  }
  for (auto _ : state) {
    Step best, relayBest;  // the meeting steps with the most rooms per core
    int roomsMax = 0, relayMax = 0;
    double worstRatio = 0;  // over the steps both meet
    int stepsRelayMet = 0, stepsOnlyRelayMet = 0;
    for (int rooms : steps) {
      // A fresh server per step, sized to it.
      std::string config = WriteServerConfig(size_t(rooms * kPlayersPerRoom));
      rooms_test::RoomsProcess server(
          {"--listen", "127.0.0.1:0", "--config", config, "--hosts", std::to_string(hosts)});
      if (server.port == 0) {
        state.SkipWithError("vantrell-rooms did not start");
        break;
      }
      Step s = RunStep(rooms, &server, hosts);
      server.Stop();
      // Each host's socket figures (system calls against datagrams), from its shutdown line.
      std::istringstream log(server.Log());
      for (std::string line; std::getline(log, line);)
        if (auto at = line.find("socket: "); at != std::string::npos)
          std::fprintf(stderr, "  rooms  %4d rooms: %s\n", rooms, line.c_str() + at);
      std::remove(config.c_str());
      Step r = RunStep(rooms, nullptr);
      const double ratio = r.PerMessage() > 0 ? s.PerMessage() / r.PerMessage() : 0;
      std::fprintf(stderr, "  step   %4d rooms: rooms %s, relay %s, CPU per message %.2fx the relay's\n", rooms,
                   s.Meets() ? "meets" : "misses", r.Meets() ? "meets" : "misses", ratio);
      if (r.Meets()) {
        relayMax = rooms;
        ++stepsRelayMet;
        if (s.Meets())
          worstRatio = std::max(worstRatio, ratio);
        else
          ++stepsOnlyRelayMet;  // against the server in full: its ratio there does not count as met
        if (r.RoomsPerCore() > relayBest.RoomsPerCore()) relayBest = r;
      }
      // A tail on a busy machine may miss one step and meet the next; a server that loses
      // messages or runs far past the bound is saturated, and the climb ends there.
      if (s.Meets()) {
        roomsMax = rooms;
        if (s.RoomsPerCore() > best.RoomsPerCore()) best = s;
      }
      if (!s.ok || s.delivered < 1.0 || s.p99 >= kSaturatedP99Seconds) break;
    }
    state.counters["rooms_max"] = roomsMax;  // the most rooms of a step that met the bound
    state.counters["rooms_per_core"] = best.RoomsPerCore();
    state.counters["rooms_per_core_at"] = best.rooms;
    state.counters["cpu_us_per_msg"] = best.PerMessage() * 1e6;
    state.counters["p50_ms"] = best.p50 * 1000;
    state.counters["p99_ms"] = best.p99 * 1000;
    state.counters["client_cpu_s"] = best.clientCpuSeconds;
    state.counters["relay_rooms_max"] = relayMax;
    state.counters["relay_rooms_per_core"] = relayBest.RoomsPerCore();
    state.counters["relay_cpu_us_per_msg"] = relayBest.PerMessage() * 1e6;
    state.counters["relay_steps_met"] = stepsRelayMet;
    state.counters["cpu_ratio_to_relay_worst"] = worstRatio;
    state.counters["relay_steps_met_server_missed"] = stepsOnlyRelayMet;
  }
}

// What an idle service costs: N hosts of the default size (4,095 slots each), nobody connected.
void BM_RoomsIdle(benchmark::State& state) {
  setenv("VANTRELL_BINARY_DIR", BinaryDir().c_str(), 0);
  const int hosts = int(state.range(0));
  rooms_test::RoomsProcess server({"--listen", "127.0.0.1:0", "--hosts", std::to_string(hosts)});
  if (server.port == 0) {
    state.SkipWithError("vantrell-rooms did not start");
    for (auto _ : state) {
    }
    return;
  }
  std::this_thread::sleep_for(std::chrono::seconds(1));  // past start-up
  for (auto _ : state) {
    const CpuTimes start = ProcessCpu(server.pid);
    std::this_thread::sleep_for(std::chrono::duration<double>(kMeasureSeconds));
    const CpuTimes used = ProcessCpu(server.pid) - start;
    state.counters["server_cpu_share"] = used.Total() / kMeasureSeconds;
    state.counters["server_user_share"] = used.user / kMeasureSeconds;
    state.counters["server_kernel_share"] = used.sys / kMeasureSeconds;
  }
  server.Stop();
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

BENCHMARK(BM_RoomsScale)->ArgName("hosts")->Arg(1)->Arg(4)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_RoomsIdle)->ArgName("hosts")->Arg(1)->Arg(64)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

BENCHMARK_MAIN();
