// Backend load over HTTP on loopback against the real program: logins (new and returning accounts)
// and purchases per second at 1, 8 and 64 concurrent clients, with p50/p99 latency and the server
// process's CPU time per call (from /proc), on SQLite and (when VANTRELL_TEST_PG names a server) on
// PostgreSQL (there also the database server's own CPU per call) and on three instances on that
// PostgreSQL behind the sample haproxy config ("proxy": the instances' CPU summed, and haproxy's own). LoginCostFlat
// logs one id in 20,000 times and compares the server CPU per login of the last 2,000 with that of the first 2,000 (a
// ratio near 1: the cost does not grow with old sessions).
//   backend_load --benchmark_format=json
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "protocol/backend/BackendJson.hpp"
#include "protocol/backend/BackendOperation.hpp"
#include "support/BackendProcess.hpp"

namespace {

namespace pb = protocol::backend;
using backendtest::BackendProcess;

// Written into the server's config and sent by Run with the currency grant; the two have to match
// or the grant is refused.
constexpr const char* kCredential = "bench-credential";

// Gives ids such as 123456-1 and 123456-2. The random part keeps this run's accounts apart from
// those that earlier runs left in a PostgreSQL database, the atomic counter keeps the threads
// apart. It is first called after sodium_init, in the Server constructor.
std::string Unique() {
  static std::atomic<std::uint64_t> n{0};
  static const std::uint32_t run = randombytes_random();
  return std::to_string(run) + "-" + std::to_string(++n);
}

// One backend process per storage kind, started on first use and kept for the whole run.
class Server {
 public:
  // The lock is held while a server starts, so the other threads wait for that one start instead
  // of launching their own. A server that failed stays in the map with port 0: callers get null
  // and it is not tried again.
  static Server* For(const std::string& kind) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<Server>> servers;
    std::lock_guard lock(mutex);
    auto& s = servers[kind];
    if (!s) s = std::make_unique<Server>(kind);
    return s->port_ > 0 ? s.get() : nullptr;
  }
  // Starts the processes and sets port_ only once they answer; every early return leaves it at 0,
  // which For reads as failure.
  explicit Server(const std::string& kind) {
    if (sodium_init() < 0) return;
    dir_ = std::filesystem::temp_directory_path() / ("vantrell-backend-bench-" + Unique());
    std::filesystem::create_directories(dir_);
    std::string db;
    const bool proxied = kind == "proxy";
    if (kind == "sqlite") {
      db = "sqlite:" + (dir_ / "bench.db").string();
    } else {
      const char* pg = std::getenv("VANTRELL_TEST_PG");
      // Both "postgres" and "proxy" need this variable; rfind with position 0 tests that the text
      // starts with the scheme.
      if (!pg || std::string(pg).rfind("postgresql://", 0) != 0) return;
      db = pg;
      postgres_ = true;
    }
    const char* src = std::getenv("VANTRELL_SOURCE_DIR");
    auto j = nlohmann::json::parse(
        backendtest::ReadFile(std::string(src ? src : VANTRELL_TEST_SOURCE_DIR) + "/assets/backend/title.json"));
    // Raised so that the title's limits do not refuse the load itself, and so that Run's grant of
    // 1,000,000,000 is allowed.
    j["limits"]["ratePerSecond"] = 1e9;
    j["limits"]["rateBurst"] = 1e9;
    j["limits"]["maxCurrencyGrant"] = 1000000000;
    j["secrets"] = {{"serverCredential", kCredential}, {"idPepper", "bench"}};
    // VANTRELL_BENCH_HTTP_THREADS=N runs the server with N HTTP threads (default: one per core).
    if (const char* threads = std::getenv("VANTRELL_BENCH_HTTP_THREADS"))
      j["limits"]["httpThreads"] = std::atoi(threads);
    if (proxied) j["trustedProxies"] = {"127.0.0.1"};
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // process reads it.
    std::ofstream(dir_ / "title.json") << j.dump();
    std::vector<int> ports;
    // The proxied case runs three instances on one config and one database, each with its own log.
    // They listen on port 0, so WaitForPort supplies the port actually bound.
    for (int i = 0; i < (proxied ? 3 : 1); ++i) {
      processes_.push_back(std::make_unique<BackendProcess>(
          std::vector<std::string>{"--listen", "127.0.0.1:0", "--config", (dir_ / "title.json").string(), "--db", db},
          std::vector<std::string>{}, (dir_ / ("log" + std::to_string(i) + ".txt")).string()));
      ports.push_back(processes_.back()->WaitForPort());
      if (ports.back() <= 0) return;
    }
    if (!proxied) {
      port_ = ports[0];
      return;
    }
    if (access(backendtest::kHaproxy, X_OK) != 0) return;
    // The sample config without its per-client rate: all of the bench's clients share one address.
    std::string config =
        backendtest::ReadFile(std::string(src ? src : VANTRELL_TEST_SOURCE_DIR) + "/assets/backend/haproxy.cfg");
    // Text replacement depends on these exact conditions being in the sample file, so a change to
    // its limits has to be repeated here.
    backendtest::Replace(config, "sc0_http_req_rate gt 60", "sc0_http_req_rate gt 1000000000");
    backendtest::Replace(config, "sc0_conn_cur gt 64", "sc0_conn_cur gt 100000");
    const int proxyPort = backendtest::FreePort();
    std::ofstream(dir_ / "haproxy.cfg") << backendtest::ProxyConfigFor(config, proxyPort, ports);
    proxy_ = std::make_unique<backendtest::Proxy>((dir_ / "haproxy.cfg").string(), (dir_ / "haproxy.log").string());
    httplib::Client probe("127.0.0.1", proxyPort);
    // Up to 100 tries, 100 ms apart. While no instance is reachable haproxy answers 502 or 503
    // itself; any other status, even a refusal, shows that a backend replied, and only then is the
    // port published.
    for (int i = 0; i < 100; ++i) {
      if (auto r = probe.Post("/server/GetServerTime", "{}", "application/json");
          r && r->status != 502 && r->status != 503) {
        port_ = proxyPort;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  // The proxy stops before the instances it forwards to, and the folder goes last because the
  // processes keep their logs and the SQLite file in it. The error_code form keeps a failed
  // removal from throwing out of the destructor.
  ~Server() {
    proxy_.reset();
    processes_.clear();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  int port() const { return port_; }
  // The backend instances' CPU, summed.
  double CpuMicros() const {
    double total = 0;
    for (const auto& p : processes_) total += backendtest::ProcessCpuMicros(p->pid());
    return total;
  }
  // haproxy's CPU; -1 without a proxy.
  double ProxyCpuMicros() const { return proxy_ ? backendtest::ProcessCpuMicros(proxy_->pid()) : -1; }
  // CPU of the database server's processes (PostgreSQL started by scripts/lib/postgres.sh, which
  // exports PG_DIR); -1 for SQLite or when unknown.
  double DatabaseCpuMicros() const {
    if (!postgres_) return -1;
    const char* dir = std::getenv("PG_DIR");
    if (!dir) return -1;
    // The first line of postmaster.pid is the process id of the main PostgreSQL process. It starts
    // one child per connection, so the total is its own CPU plus that of its direct children,
    // found by walking /proc.
    std::ifstream pidFile(std::string(dir) + "/data/postmaster.pid");
    long postmaster = 0;
    if (!(pidFile >> postmaster)) return -1;
    double total = backendtest::ProcessCpuMicros(static_cast<pid_t>(postmaster));
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
      const std::string name = entry.path().filename().string();
      if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::ifstream stat(entry.path() / "stat");
      std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
      // The second field of stat is the program name in parentheses and may itself hold spaces or
      // a ")", so the fields are read from after the last one: "12 (a b) S 7" gives state S and
      // parent 7.
      const auto close = text.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream fields(text.substr(close + 2));
      std::string state;
      long parent = 0;
      fields >> state >> parent;
      // Clamped at 0, so that a negative reading cannot lower the sum.
      if (parent == postmaster) total += std::max(0.0, backendtest::ProcessCpuMicros(std::stoi(name)));
    }
    return total;
  }

 private:
  std::filesystem::path dir_;
  std::vector<std::unique_ptr<BackendProcess>> processes_;
  std::unique_ptr<backendtest::Proxy> proxy_;
  int port_ = 0;
  bool postgres_ = false;
};

httplib::Result Post(httplib::Client& c, const char* path, const std::string& body, const std::string& ticket = {},
                     const char* credential = nullptr) {
  // A header is sent only when there is a value for it, so one helper serves player calls, server
  // calls and logins.
  httplib::Headers h;
  if (!ticket.empty()) h.emplace(std::string(pb::kSessionTicketHeader), ticket);
  if (credential) h.emplace(std::string(pb::kServerCredentialHeader), credential);
  return c.Post(path, h, body, "application/json");
}

pb::LoginResult Login(httplib::Client& c, const std::string& id) {
  auto r = Post(c, "/client/LoginWithCustomId",
                pb::EncodeBody(pb::LoginWithCustomIdRequest{"VANTRELL", true, id, {true, true, true, true, true}}));
  // A failed call returns an empty result, so callers test sessionTicket for success.
  if (!r || r->status != 200) {
    if (std::getenv("VANTRELL_BENCH_DEBUG"))
      std::fprintf(stderr, "login %d %s\n", r ? r->status : -1,
                   r ? r->body.c_str() : httplib::to_string(r.error()).c_str());
    return {};
  }
  return pb::DecodeBody<pb::LoginResult>(r->body, pb::ErrorCode::MalformedResponse);
}

// Latency percentiles of one thread, averaged over the threads in the report.
void Report(benchmark::State& state, std::vector<double>& micros, std::int64_t failures) {
  std::sort(micros.begin(), micros.end());
  // Picks a sample by rank without interpolating: of 200 sorted samples, at(0.50) reads index 100.
  // The min keeps the index inside the array, and a thread without samples reports 0.
  auto at = [&](double q) {
    return micros.empty() ? 0.0 : micros[std::min(micros.size() - 1, static_cast<std::size_t>(q * micros.size()))];
  };
  state.counters["p50_us"] = benchmark::Counter(at(0.50), benchmark::Counter::kAvgThreads);
  state.counters["p99_us"] = benchmark::Counter(at(0.99), benchmark::Counter::kAvgThreads);
  // A plain counter is summed over the threads, so this is the total of failed calls, unlike the
  // averaged percentiles above.
  state.counters["failures"] = benchmark::Counter(static_cast<double>(failures));
  state.SetItemsProcessed(static_cast<std::int64_t>(micros.size()));
}

// NewLogin uses a fresh id for every call, ReturningLogin repeats the thread's own id, and
// Purchase buys with one session opened before the timing.
enum class Kind { NewLogin, ReturningLogin, Purchase };

void Run(benchmark::State& state, const std::string& storage, Kind kind) {
  Server* server = Server::For(storage);
  if (!server) {
    state.SkipWithError(("no " + storage + " backend (set VANTRELL_TEST_PG for PostgreSQL)").c_str());
    return;
  }
  // Each benchmark thread runs this function with its own client, and keep-alive reuses the
  // connection, so calls are not charged for a new one each time.
  httplib::Client c("127.0.0.1", server->port());
  c.set_keep_alive(true);
  c.set_tcp_nodelay(true);
  c.set_read_timeout(30, 0);
  // One account per thread, so that threads do not compete for the same player's data.
  const std::string own = "bench-" + Unique();
  pb::LoginResult login;
  // Done outside the timed loop: the account has to exist before a login counts as returning, and
  // a purchase needs the ticket and the player id.
  if (kind != Kind::NewLogin) login = Login(c, own);
  if (kind == Kind::Purchase)
    Post(c, "/server/AddUserVirtualCurrency",
         pb::EncodeBody(pb::AddUserVirtualCurrencyRequest{login.playerId, "VC", 1000000000}), "", kCredential);
  // Encoded once, so the loop does not time it. At 500 a purchase, the grant of 1,000,000,000
  // covers 2,000,000 purchases per thread.
  const std::string purchase = pb::EncodeBody(pb::PurchaseItemRequest{"1.0", "grafiti", "VC", 500});
  std::vector<double> micros;
  micros.reserve(1 << 16);
  std::int64_t failures = 0;
  // The threads start and stop the timed loop together, so thread 0's two readings bracket all calls.
  const double cpuBefore = state.thread_index() == 0 ? server->CpuMicros() : 0;
  // A reading of -1 means there is nothing to measure, and the matching counter is then left out
  // of the report.
  const double dbBefore = state.thread_index() == 0 ? server->DatabaseCpuMicros() : -1;
  const double proxyBefore = state.thread_index() == 0 ? server->ProxyCpuMicros() : -1;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    bool ok = false;
    if (kind == Kind::Purchase) {
      auto r = Post(c, "/client/PurchaseItem", purchase, login.sessionTicket);
      ok = r && r->status == 200;
      if (!ok && std::getenv("VANTRELL_BENCH_DEBUG"))
        std::fprintf(stderr, "%d %s\n", r ? r->status : -1,
                     r ? r->body.c_str() : httplib::to_string(r.error()).c_str());
    } else {
      ok = !Login(c, kind == Kind::NewLogin ? "new-" + Unique() : own).sessionTicket.empty();
    }
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    if (!ok) ++failures;
  }
  if (state.thread_index() == 0) {
    // iterations() counts this thread's calls and every thread makes the same number: 500
    // iterations on 8 threads are 4,000 calls. Only thread 0 sets these counters, so summing over
    // the threads leaves them unchanged.
    const double calls = static_cast<double>(state.iterations()) * state.threads();
    state.counters["server_cpu_us_per_call"] = benchmark::Counter((server->CpuMicros() - cpuBefore) / calls);
    if (dbBefore >= 0)
      state.counters["db_cpu_us_per_call"] = benchmark::Counter((server->DatabaseCpuMicros() - dbBefore) / calls);
    if (proxyBefore >= 0)
      state.counters["proxy_cpu_us_per_call"] = benchmark::Counter((server->ProxyCpuMicros() - proxyBefore) / calls);
  }
  Report(state, micros, failures);
}

// Server CPU per login of one id at the start and at the end of 20,000 logins of it.
void LoginCostFlat(benchmark::State& state, const std::string& storage) {
  Server* server = Server::For(storage);
  if (!server) {
    state.SkipWithError(("no " + storage + " backend (set VANTRELL_TEST_PG for PostgreSQL)").c_str());
    return;
  }
  // The first window covers logins 1 to 2,000 and the last one 18,000 to 19,999, counted from 0.
  constexpr int kLogins = 20000, kWindow = 2000;
  for (auto _ : state) {
    httplib::Client c("127.0.0.1", server->port());
    c.set_keep_alive(true);
    c.set_tcp_nodelay(true);
    const std::string id = "flat-" + Unique();
    double first = 0, last = 0, mark = 0;
    for (int i = 0; i < kLogins; ++i) {
      // Login 0 creates the account and opens the connection, so it is left out of the first
      // window. Each reading is taken before the login of that turn, and mark is used again for
      // the last window once first has been worked out.
      if (i == 1) mark = server->CpuMicros();
      if (i == 1 + kWindow) first = (server->CpuMicros() - mark) / kWindow;
      if (i == kLogins - kWindow) mark = server->CpuMicros();
      if (Login(c, id).sessionTicket.empty()) {
        state.SkipWithError("a login failed");
        return;
      }
    }
    last = (server->CpuMicros() - mark) / kWindow;
    state.counters["cpu_us_first"] = first;
    state.counters["cpu_us_last"] = last;
    // A first window without measurable CPU gives 0 instead of a division by zero.
    state.counters["last_over_first"] = first > 0 ? last / first : 0;
  }
}

void Register() {
  for (const std::string storage : {"sqlite", "postgres", "proxy"}) {
    for (const auto& [name, kind] :
         {std::pair{"NewLogin", Kind::NewLogin}, std::pair{"ReturningLogin", Kind::ReturningLogin},
          std::pair{"Purchase", Kind::Purchase}}) {
      // The lambda copies storage and kind because it runs after these loops have ended. Rates use
      // real time, since the client threads mostly wait and their CPU time says little about
      // throughput.
      benchmark::RegisterBenchmark(("Backend/" + storage + "/" + name).c_str(),
                                   [storage, kind = kind](benchmark::State& s) { Run(s, storage, kind); })
          ->Threads(1)
          ->Threads(8)
          ->Threads(64)
          ->UseRealTime()
          ->MinTime(2.0);
    }
    if (storage == "proxy") continue;
    // Runs as a single iteration because the function already makes its 20,000 logins in one.
    benchmark::RegisterBenchmark(("Backend/" + storage + "/LoginCostFlat").c_str(),
                                 [storage](benchmark::State& s) { LoginCostFlat(s, storage); })
        ->Iterations(1)
        ->UseRealTime()
        ->Unit(benchmark::kSecond);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Registering starts no server: that happens in Server::For when a benchmark runs, so a filter
  // on the command line also saves the start of storage kinds it leaves out.
  Register();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
