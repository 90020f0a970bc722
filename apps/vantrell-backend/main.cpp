// vantrell-backend: the game backend over HTTP.
//   vantrell-backend --listen 127.0.0.1:8080 --config FILE --db sqlite:PATH | postgresql://...
// Secrets come from the config file or the environment, never from flags (which any user can read in
// the process list).
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>

#include "server/backend/BackendConfig.hpp"
#include "server/backend/BackendService.hpp"
#include "server/backend/HttpBackendServer.hpp"

namespace {

std::mutex logMutex;

void Log(std::string_view text) {
  const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  gmtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
  std::lock_guard lock(logMutex);
  std::fprintf(stderr, "%s %.*s\n", stamp, static_cast<int>(text.size()), text.data());
}

bool SplitListen(const std::string& listen, std::string& host, int& port) {
  const auto colon = listen.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  host = listen.substr(0, colon);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  try {
    std::size_t used = 0;
    port = std::stoi(listen.substr(colon + 1), &used);
    return used == listen.size() - colon - 1 && port >= 0 && port <= 65535;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Vantrell Ops game backend"};
  std::string listen = "127.0.0.1:8080";
  std::string configPath;
  std::string db = "sqlite:vantrell-backend.db";
  app.add_option("--listen", listen, "host:port to serve HTTP on (port 0 picks a free one)");
  app.add_option("--config", configPath, "title config JSON file")->required();
  app.add_option("--db", db, "sqlite:PATH or postgresql://...");
  CLI11_PARSE(app, argc, argv);

  std::string host;
  int port = 0;
  if (!SplitListen(listen, host, port)) {
    std::fprintf(stderr, "vantrell-backend: --listen must be host:port, not %s\n", listen.c_str());
    return 2;
  }

  // A password in the URL shows in the process list; libpq takes it from PGPASSWORD or ~/.pgpass.
  if (const auto scheme = db.find("://"); scheme != std::string::npos) {
    const auto at = db.find('@', scheme);
    if (at != std::string::npos && db.substr(scheme + 3, at - scheme - 3).find(':') != std::string::npos)
      std::fprintf(stderr, "vantrell-backend: warning: --db holds a password; use PGPASSWORD or ~/.pgpass instead\n");
  }

  // Signals go to the waiting thread below, not to whichever thread they happen to hit.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  std::unique_ptr<server::backend::BackendService> service;
  try {
    auto config = server::backend::BackendConfig::Load(configPath);
    config.ApplyEnvironment();
    std::shared_ptr<server::backend::SqlDatabase> database = server::backend::OpenDatabase(db);
    service = std::make_unique<server::backend::BackendService>(std::move(config), std::move(database));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vantrell-backend: %s\n", e.what());
    return 1;
  }
  service->SetLog(Log);

  // Every open connection is a descriptor: take what the system allows (connections beyond it wait in
  // the listen queue; the config's connection limits say how many are kept).
  if (rlimit files{}; getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }

  server::backend::HttpBackendServer http(*service);
  http.SetLog(Log);
  if (!http.Bind(host, port)) {
    std::fprintf(stderr, "vantrell-backend: cannot listen on %s (address in use or not available)\n", listen.c_str());
    return 1;
  }
  if (const std::string& metrics = service->config().metricsListen; !metrics.empty()) {
    std::string metricsHost;
    int metricsPort = 0;
    if (!SplitListen(metrics, metricsHost, metricsPort) || !http.BindMetrics(metricsHost, metricsPort)) {
      std::fprintf(stderr, "vantrell-backend: cannot serve metrics on %s (metrics.listen: host:port, free)\n",
                   metrics.c_str());
      return 1;
    }
    // Before the listening line, so that whoever waits for that one can scrape at once.
    std::printf("vantrell-backend metrics on %s:%d\n", metricsHost.c_str(), http.metricsPort());
    Log("metrics on " + metricsHost + ":" + std::to_string(http.metricsPort()) + " (GET /metrics)");
  }
  // Said before the listening line, which tests wait for before they read the log.
  if (service->config().sandbox)
    Log("sandbox backend: receipts of the sandbox store are accepted (any holder of its key can mint coins); "
        "never run a live title this way");
  // The one line tests and scripts wait for; it names the port actually bound.
  std::printf("vantrell-backend listening on %s:%d\n", host.c_str(), http.port());
  std::fflush(stdout);
  Log("listening on " + host + ":" + std::to_string(http.port()) + " title " + service->config().titleId);

  std::thread waiter([&] {
    int sig = 0;
    sigwait(&signals, &sig);
    Log(sig == SIGINT ? "SIGINT: stopping" : "SIGTERM: stopping");
    http.Stop();
  });
  // Expired sessions and sign-in nonces go in bounded batches, off the request path.
  std::mutex sweepMutex;
  std::condition_variable sweepWake;
  bool stopping = false;
  std::thread sweeper([&] {
    const auto interval = std::chrono::seconds(service->config().sweepIntervalSeconds);
    std::unique_lock lock(sweepMutex);
    while (!sweepWake.wait_for(lock, interval, [&] { return stopping; })) {
      lock.unlock();
      try {
        // Batches until one comes back short, so a backlog clears without one long transaction.
        while (service->Sweep() >= service->config().sweepBatch) {
        }
      } catch (const std::exception&) {
        Log("sweep of expired sessions failed; tried again later");
      }
      lock.lock();
    }
  });
  http.Run();
  {
    std::lock_guard lock(sweepMutex);
    stopping = true;
  }
  sweepWake.notify_all();
  sweeper.join();
  // Run also ends without a signal when the socket fails; wake the waiter so it can be joined.
  pthread_kill(waiter.native_handle(), SIGTERM);
  waiter.join();
  Log("stopped");
  return 0;
}
