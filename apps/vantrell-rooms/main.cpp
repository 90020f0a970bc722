// vantrell-rooms: the room service on UDP.
#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>

#include "server/rooms/EnetServerHost.hpp"
#include "server/rooms/ServerConfig.hpp"

namespace {

std::atomic<bool> stopRequested{false};

void OnSignal(int) { stopRequested = true; }

bool SplitAddress(const std::string& text, std::string& host, uint16_t& port) {
  auto colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  host = text.substr(0, colon);
  try {
    size_t used = 0;
    int p = std::stoi(text.substr(colon + 1), &used);
    if (used != text.size() - colon - 1 || p < 0 || p > 65535) return false;
    port = uint16_t(p);
  } catch (...) {
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace server::rooms;
  CLI::App app{"Vantrell Ops room service"};
  std::string listen = "127.0.0.1:5055";
  std::string configPath;
  std::string logLevelText;
  double statusSeconds = 10.0;
  app.add_option("--listen", listen, "address and UDP port to listen on (port 0 picks a free one)");
  app.add_option("--config", configPath, "JSON config file (app ids, region, limits, log level)");
  app.add_option("--log-level", logLevelText, "debug, info, warn or error; overrides the config");
  app.add_option("--status-interval", statusSeconds, "seconds between status lines")->check(CLI::PositiveNumber);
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
  if (!SplitAddress(listen, host, port)) {
    std::fprintf(stderr, "vantrell-rooms: --listen must be HOST:PORT, not \"%s\"\n", listen.c_str());
    return 2;
  }

  auto start = std::chrono::steady_clock::now();
  ServerLog log(config.logLevel, [start](LogLevel level, const std::string& line) {
    double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "%10.3f [%s] %s\n", t, LogLevelName(level), line.c_str());
  });
  std::string error;
  auto server = EnetServerHost::Start(config, host, port, log, error);
  if (!server) {
    std::fprintf(stderr, "vantrell-rooms: %s\n", error.c_str());
    return 1;
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGPIPE, SIG_IGN);
  std::printf("vantrell-rooms listening on %s:%u (region %s)\n", host.c_str(), unsigned(server->Port()),
              config.region.c_str());
  std::fflush(stdout);
  log.Info(fmt::format("listening on {}:{}, apps: {}", host, server->Port(), fmt::join(config.appIds, ", ")));

  ServerStats last = server->Server().Stats();
  double lastStatus = server->Now();
  while (!stopRequested) {
    server->Service(5);
    double now = server->Now();
    if (now - lastStatus >= statusSeconds) {
      ServerStats s = server->Server().Stats();
      double dt = now - lastStatus;
      log.Info(fmt::format(
          "status: rooms {}, peers {}, messages in {:.0f}/s, out {:.0f}/s; refused {}, dropped {} (too slow {}, "
          "no Connect {}), lists skipped {}, streams dropped {}, log lines suppressed {}",
          s.rooms, s.peers, double(s.messagesIn - last.messagesIn) / dt, double(s.messagesOut - last.messagesOut) / dt,
          s.refused, s.peersDropped, s.slowPeersDropped, s.connectTimeouts, s.listsSkipped, s.streamsDropped,
          s.logLinesSuppressed));
      last = s;
      lastStatus = now;
    }
  }
  log.Info("shutting down");
  server->Shutdown("server shutting down", 500);
  server.reset();
  log.Info("stopped");
  return 0;
}
