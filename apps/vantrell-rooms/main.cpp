// vantrell-rooms: the room service on UDP.
#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "server/rooms/EnetServerHost.hpp"
#include "server/rooms/MetricsServer.hpp"
#include "server/rooms/RedisDirectory.hpp"
#include "server/rooms/RoomDirectory.hpp"
#include "server/rooms/RoomsMetrics.hpp"
#include "server/rooms/ServerConfig.hpp"

namespace {

// OnSignal sets this and nothing clears it. The main loop sees it after its 50 ms sleep at the
// latest, a host's thread once its current Service call returns, which is why main also wakes the
// hosts on the way out.
std::atomic<bool> stopRequested{false};

// A signal handler may interrupt code that holds a lock or is inside stdio, so it does no more
// than store the flag; logging and stopping are left to main.
void OnSignal(int) { stopRequested = true; }

// One ENet host and its thread.
struct HostRun {
  std::unique_ptr<server::rooms::EnetServerHost> host;
  std::thread thread;
  // Guards stats alone, and is mutable so that the const Stats() can lock it.
  mutable std::mutex mutex;
  server::rooms::ServerStats stats;

  // Figures are handed over after every pass (a copy under a lock), so a status line is never
  // more than one pass old.
  void Run() {
    // The first figures go out before the loop, so readers need not wait for the first Service
    // call to return.
    Publish();
    while (!stopRequested) {
      host->Service(5);
      Publish();
    }
    // The host is shut down on the thread that serviced it, while main waits in join. The Publish
    // after it hands over whatever the shutdown changed in the figures.
    host->Shutdown("server shutting down", 500);
    Publish();
  }
  void Publish() {
    // The figures are gathered before the lock is taken, so a reader waits at most for one struct
    // copy. Only the host's own thread calls this, from Run.
    server::rooms::ServerStats s = host->Server().Stats();
    std::lock_guard lock(mutex);
    stats = s;
  }
  server::rooms::ServerStats Stats() const {
    std::lock_guard lock(mutex);
    return stats;
  }
};

// Adds s to total field by field, so a counter added to ServerStats needs a line here too, or the
// totals will leave it out. Callers start from a fresh ServerStats.
void Add(server::rooms::ServerStats& total, const server::rooms::ServerStats& s) {
  total.peers += s.peers;
  total.rooms += s.rooms;
  total.lobbies += s.lobbies;
  total.messagesIn += s.messagesIn;
  total.messagesOut += s.messagesOut;
  total.bytesIn += s.bytesIn;
  total.bytesOut += s.bytesOut;
  total.peersDropped += s.peersDropped;
  total.refused += s.refused;
  total.connectTimeouts += s.connectTimeouts;
  total.slowPeersDropped += s.slowPeersDropped;
  total.listsSkipped += s.listsSkipped;
  total.streamsDropped += s.streamsDropped;
  total.logLinesSuppressed += s.logLinesSuppressed;
  total.redirects += s.redirects;
  total.callsDenied += s.callsDenied;
  total.keysDenied += s.keysDenied;
  total.viewsCapped += s.viewsCapped;
  total.overBudget += s.overBudget;
  total.masterHandovers += s.masterHandovers;
}

// Messages per second over the last whole second, for the metrics endpoint.
struct Rates {
  // Main's loop writes both rates under this lock and the metrics callback reads both under it, so
  // a pair always comes from the same measurement.
  std::mutex mutex;
  double in = 0, out = 0;
};

}  // namespace

int main(int argc, char** argv) {
  using namespace server::rooms;
  CLI::App app{"Vantrell Ops room service"};
  std::string listen = "127.0.0.1:5055";
  std::string configPath;
  std::string logLevelText;
  double statusSeconds = 10.0;
  // 0 means the flag was not given: the range check starts at 1, so a given value is never 0 and
  // the config's count stays in force.
  int hostsFlag = 0;
  app.add_option("--listen", listen, "address and UDP port to listen on (port 0 picks a free one)");
  app.add_option("--config", configPath, "JSON config file (app ids, region, limits, log level)");
  app.add_option("--log-level", logLevelText, "debug, info, warn or error; overrides the config");
  app.add_option("--status-interval", statusSeconds, "seconds between status lines")->check(CLI::PositiveNumber);
  app.add_option("--hosts", hostsFlag, "ENet hosts (threads, ports from the listen port up); overrides the config")
      ->check(CLI::Range(1, int(server::rooms::kMaxHosts)));
  CLI11_PARSE(app, argc, argv);

  ServerConfig config;
  if (!configPath.empty()) {
    ConfigResult loaded = LoadServerConfig(configPath);
    if (!loaded) {
      std::fprintf(stderr, "vantrell-rooms: bad config: %s\n", loaded.error.c_str());
      return 2;
    }
    config = loaded.config;
  }
  // Applied after the config is loaded, so that the flag wins over the file; makeLog reads the
  // level later still.
  if (!logLevelText.empty()) {
    auto level = ParseLogLevel(logLevelText);
    if (!level) {
      std::fprintf(stderr, "vantrell-rooms: --log-level must be debug, info, warn or error\n");
      return 2;
    }
    config.logLevel = *level;
  }
  std::string host;
  uint16_t port = 0;
  if (!SplitHostPort(listen, host, port)) {
    std::fprintf(stderr, "vantrell-rooms: --listen must be HOST:PORT, not \"%s\"\n", listen.c_str());
    return 2;
  }

  if (hostsFlag > 0) config.hosts = size_t(hostsFlag);
  const size_t hostCount = config.hosts;
  // The hosts take consecutive ports, so the last one must fit as well: from port 65534 two hosts
  // end at 65535 and are accepted, three would need 65536 and are refused. The sum is done in
  // size_t, where it cannot wrap. With port 0 each host picks its own free port and there is no
  // range to check.
  if (port != 0 && size_t(port) + hostCount - 1 > 65535) {
    std::fprintf(stderr, "vantrell-rooms: %zu hosts need ports %u to %zu\n", hostCount, unsigned(port),
                 size_t(port) + hostCount - 1);
    return 2;
  }

  auto start = std::chrono::steady_clock::now();
  auto makeLog = [&](std::string prefix) {
    // The callback outlives this call, so it holds copies of start and prefix. Its times count
    // seconds from start, the same origin as the uptime in the metrics.
    return ServerLog(config.logLevel, [start, prefix](LogLevel level, const std::string& line) {
      double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      std::fprintf(stderr, "%10.3f [%s] %s%s\n", t, LogLevelName(level), prefix.c_str(), line.c_str());
    });
  };
  ServerLog log = makeLog("");
  // The hosts share the room limits, the peer limits and the log's line budget.
  auto directory = std::make_shared<RoomDirectory>(hostCount, config);
  ServerConfig hostConfig = config;
  // Rounded up, so that a small budget does not become 0 for each host: 100 lines over 3 hosts
  // give (100 + 2) / 3 = 34 each, and 1 line over 4 hosts still gives 1 each.
  hostConfig.log.linesPerInterval = uint32_t((config.log.linesPerInterval + hostCount - 1) / hostCount);
  // Held by pointer because a HostRun has a mutex and cannot be moved, and because its thread
  // keeps a reference to it while this vector is done growing or not.
  std::vector<std::unique_ptr<HostRun>> hosts;
  for (size_t k = 0; k < hostCount; ++k) {
    std::string error;
    // The range check above keeps port + k within 65535, so the cast loses nothing.
    const uint16_t hostPort = port == 0 ? 0 : uint16_t(port + k);
    auto h = std::make_unique<HostRun>();
    h->host = EnetServerHost::Start(hostConfig, host, hostPort,
                                    makeLog(hostCount > 1 ? fmt::format("host {}: ", k) : std::string()), error,
                                    directory, k);
    // Start reports failure with a null pointer and the reason in error. No host thread runs yet,
    // so returning here simply destroys the hosts already started.
    if (!h->host) {
      std::fprintf(stderr, "vantrell-rooms: %s\n", error.c_str());
      return 1;
    }
    hosts.push_back(std::move(h));
  }
  // Several nodes share one lobby through Redis: each registers with the address players reach it at.
  std::shared_ptr<RedisDirectory> cluster;
  if (config.directory.Enabled()) {
    std::string publicHost = config.directory.publicHost.empty() ? host : config.directory.publicHost;
    if (publicHost == "0.0.0.0" || publicHost.empty()) {
      std::fprintf(stderr,
                   "vantrell-rooms: listening on all addresses, \"directory.publicHost\" must say which "
                   "address players reach this node at\n");
      return 2;
    }
    cluster = std::make_shared<RedisDirectory>(config.directory, publicHost, hostCount, makeLog(""),
                                               config.log.summarySeconds);
    // Joined before the host threads start, so no host runs a pass without the cluster.
    directory->Join(cluster);
  }
  Rates rates;
  std::unique_ptr<MetricsServer> metrics;
  if (!config.metrics.empty()) {
    std::string metricsHost, error;
    uint16_t metricsPort = 0;
    SplitHostPort(config.metrics, metricsHost, metricsPort);
    // The callback refers to hosts, rates, cluster and start in this frame, so the metrics server
    // has to go before they do. It reads the hosts through Stats(), which returns the published
    // copy and never touches a running host.
    metrics = MetricsServer::Start(
        metricsHost, metricsPort,
        [&] {
          MetricsInput in;
          for (const auto& h : hosts) in.hosts.push_back(h->Stats());
          {
            // The lock has a scope of its own, so main's loop is not held up while the directory
            // is asked and the text rendered.
            std::lock_guard lock(rates.mutex);
            in.messagesInPerSecond = rates.in;
            in.messagesOutPerSecond = rates.out;
          }
          if (cluster) in.directory = cluster->Status();
          in.cpuSeconds = ProcessCpuSeconds();
          in.uptimeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
          return RenderRoomsMetrics(in);
        },
        error);
    if (!metrics) {
      std::fprintf(stderr, "vantrell-rooms: %s\n", error.c_str());
      return 1;
    }
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  // Without this, writing to a socket whose other end has closed would kill the process; now the
  // write fails with an error instead.
  std::signal(SIGPIPE, SIG_IGN);
  // Read back from the hosts, since with port 0 the number is known only after binding.
  std::vector<uint16_t> ports;
  for (const auto& h : hosts) ports.push_back(h->host->Port());
  std::printf("vantrell-rooms listening on %s:%u (region %s%s%s)\n", host.c_str(), unsigned(ports[0]),
              config.region.c_str(),
              hostCount > 1 ? fmt::format(", hosts on ports {}", fmt::join(ports, ", ")).c_str() : "",
              metrics ? fmt::format(", metrics on port {}", metrics->Port()).c_str() : "");
  // Stdout is buffered when it goes to a pipe or file, so a script waiting for the line would not
  // see it without the flush.
  std::fflush(stdout);
  log.Info(fmt::format("listening on {}:{}, apps: {}{}", host, ports[0], fmt::join(config.appIds, ", "),
                       hostCount > 1 ? fmt::format("; {} hosts on ports {}", hostCount, fmt::join(ports, ", ")) : ""));

  // Captures a reference to the HostRun itself, not to the loop variable, which changes with every
  // turn.
  for (auto& h : hosts) h->thread = std::thread([&run = *h] { run.Run(); });

  std::vector<ServerStats> last(hosts.size());
  for (size_t k = 0; k < hosts.size(); ++k) last[k] = hosts[k]->Stats();
  auto lastStatus = std::chrono::steady_clock::now(), lastRate = lastStatus;
  ServerStats rateBase;
  for (const auto& h : hosts) Add(rateBase, h->Stats());
  while (!stopRequested) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto now = std::chrono::steady_clock::now();
    // Divides by the time that really passed, since the 50 ms sleeps overshoot the second: 2,100
    // messages in 1.05 s are 2,000 per second.
    if (const double span = std::chrono::duration<double>(now - lastRate).count(); span >= 1.0) {
      ServerStats total;
      for (const auto& h : hosts) Add(total, h->Stats());
      std::lock_guard lock(rates.mutex);
      rates.in = double(total.messagesIn - rateBase.messagesIn) / span;
      rates.out = double(total.messagesOut - rateBase.messagesOut) / span;
      rateBase = total;
      lastRate = now;
    }
    const double dt = std::chrono::duration<double>(now - lastStatus).count();
    if (dt < statusSeconds) continue;
    std::vector<ServerStats> current(hosts.size());
    // Rooms and peers are printed as they stand, messages as the growth from before to total over
    // dt: 5,000 more in 10 s print as 500/s.
    ServerStats total, before;
    for (size_t k = 0; k < hosts.size(); ++k) {
      current[k] = hosts[k]->Stats();
      Add(total, current[k]);
      Add(before, last[k]);
    }
    std::string line = fmt::format(
        "status: rooms {}, peers {}, messages in {:.0f}/s, out {:.0f}/s; refused {}, dropped {} (too slow {}, "
        "no Connect {}), lists skipped {}, streams dropped {}, log lines suppressed {}; rights: calls denied {}, "
        "keys denied {}, views capped {}, over budget {}, master hand-overs {}",
        total.rooms, total.peers, double(total.messagesIn - before.messagesIn) / dt,
        double(total.messagesOut - before.messagesOut) / dt, total.refused, total.peersDropped, total.slowPeersDropped,
        total.connectTimeouts, total.listsSkipped, total.streamsDropped, total.logLinesSuppressed, total.callsDenied,
        total.keysDenied, total.viewsCapped, total.overBudget, total.masterHandovers);
    if (cluster) {
      const ClusterDirectory::Stats d = cluster->Status();
      line += fmt::format("; directory {}, nodes {}, rooms of other nodes {}", d.available ? "up" : "DOWN", d.nodes,
                          d.remoteRooms);
    }
    if (hosts.size() > 1)
      for (size_t k = 0; k < hosts.size(); ++k)
        line +=
            fmt::format("; host {} (port {}): rooms {}, peers {}, in {:.0f}/s, out {:.0f}/s, redirects {}", k, ports[k],
                        current[k].rooms, current[k].peers, double(current[k].messagesIn - last[k].messagesIn) / dt,
                        double(current[k].messagesOut - last[k].messagesOut) / dt, current[k].redirects);
    log.Info(line);
    // The figures and their time move on together; otherwise the next rates would divide by the
    // wrong span.
    last = current;
    lastStatus = now;
  }
  log.Info("shutting down");
  for (auto& h : hosts) h->host->Wake();  // an idle host sleeps until traffic comes
  for (auto& h : hosts) h->thread.join();
  // The order matters: the threads are joined, then the metrics server goes because its callback
  // reads hosts, then the directory is left, and only then are the hosts destroyed.
  metrics.reset();
  directory->Leave();
  hosts.clear();
  log.Info("stopped");
  return 0;
}
