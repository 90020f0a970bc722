#pragma once
// End-to-end set-up of the game's client tests: the real vantrell-backend (SQLite, free port) and
// vantrell-rooms (UDP, free port) on 127.0.0.1, and game clients — Apps with the backend client
// over HTTP, the room client over ENet, the desktop sign-in (its local issuer on or off) and the
// game's scenes — stepped on the wall clock until what a test waits for holds.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "content/Game.hpp"
#include "engine/App.hpp"
#include "engine/gui/GuiRecorder.hpp"
#include "platform/backend/BackendClient.hpp"
#include "platform/backend/HttpBackendTransport.hpp"
#include "platform/rooms/EnetClientLink.hpp"
#include "platform/rooms/RoomClient.hpp"
#include "platform/signin/DesktopSignIn.hpp"
#include "support/BackendProcess.hpp"
#include "support/QuietConfig.hpp"
#include "support/RoomsProcess.hpp"

namespace gametest {

inline const char* kSignInSecret = "game-test-sign-in-secret";

inline std::string SourceDir() {
  const char* s = std::getenv("VANTRELL_SOURCE_DIR");
  return s ? s : VANTRELL_TEST_SOURCE_DIR;
}

inline std::filesystem::path TempDir(const std::string& what) {
  static int counter = 0;
  auto dir = std::filesystem::temp_directory_path() /
             ("vantrell-" + what + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
  std::filesystem::create_directories(dir);
  return dir;
}

// A real vantrell-backend on a fresh SQLite file; `titleData` replaces the config's title data.
class Backend {
 public:
  explicit Backend(const nlohmann::json& titleData = nullptr) : dir_(TempDir("game-backend")) {
    auto j = nlohmann::json::parse(backendtest::ReadFile(SourceDir() + "/assets/backend/title.json"));
    j["secrets"] = {{"signInSecret", kSignInSecret}, {"idPepper", "game-test-pepper"}};
    j["limits"]["ratePerSecond"] = 100000;
    j["limits"]["rateBurst"] = 100000;
    j["sandbox"] = true;  // a test server: it takes the desktop sandbox store's receipts
    if (!titleData.is_null()) j["titleData"] = titleData;
    const std::string config = (dir_ / "title.json").string();
    std::ofstream(config) << j.dump(2);
    log_ = (dir_ / "backend.log").string();
    process_ = std::make_unique<backendtest::BackendProcess>(
        std::vector<std::string>{"--listen", "127.0.0.1:0", "--config", config, "--db",
                                 "sqlite:" + (dir_ / "backend.db").string()},
        std::vector<std::string>{}, log_);
    port = process_->WaitForPort();
  }
  ~Backend() {
    process_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string Log() const { return backendtest::ReadFile(log_); }
  int port = 0;

 private:
  std::filesystem::path dir_;
  std::string log_;
  std::unique_ptr<backendtest::BackendProcess> process_;
};

// A real vantrell-rooms with a short lobby refresh.
class Rooms {
 public:
  Rooms() {
    const auto dir = TempDir("game-rooms");
    config_ = (dir / "server.json").string();
    std::ofstream(config_) << R"({"appIds": ["vantrell"], "region": "eu", "lobbyRefreshSeconds": 0.2,
                                 "lobbyChangeDelay": 0.05, "peerTimeoutSeconds": 10.0})";
    process_ = std::make_unique<rooms_test::RoomsProcess>(
        std::vector<std::string>{"--listen", "127.0.0.1:0", "--config", config_});
    port = process_->port;
  }
  uint16_t port = 0;

 private:
  std::string config_;
  std::unique_ptr<rooms_test::RoomsProcess> process_;
};

// A port on 127.0.0.1 where nothing listens (bound, then let go).
inline int ClosedPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  const int port = ntohs(a.sin_port);
  ::close(fd);
  return port;
}

struct ClientOptions {
  int backendPort = 0;  // 0: no backend client
  int roomsPort = 0;    // 0: no room client
  bool signIn = false;  // the local issuer on
  std::string subject = "subject-1";
  std::string userName;  // the sign-in user's name
  bool game = true;      // register the game's scenes
  bool refreshOnOpen = false;
  uint64_t seed = 1;
  // Wraps the backend transport (to fail chosen operations).
  std::function<std::unique_ptr<platform::BackendTransport>(std::unique_ptr<platform::BackendTransport>)> wrap;
};

struct Client {
  std::unique_ptr<engine::App> app;
  platform::BackendClient* backend = nullptr;
  platform::RoomClient* rooms = nullptr;
  platform::DesktopSignIn* signIn = nullptr;
  std::shared_ptr<engine::gui::GuiRecorder> gui;
  std::vector<int> loadedScenes;

  bool HasLine(const std::string& text) const {
    for (const auto& l : app->log.lines())
      if (l.text.find(text) != std::string::npos) return true;
    return false;
  }
  std::string Log() const {
    std::string out;
    for (const auto& l : app->log.lines()) out += l.text + "\n";
    return out;
  }
  int CountLines(const std::string& text) const {
    int n = 0;
    for (const auto& l : app->log.lines())
      if (l.text.find(text) != std::string::npos) ++n;
    return n;
  }
};

inline std::unique_ptr<Client> MakeClient(const ClientOptions& o) {
  auto c = std::make_unique<Client>();
  c->app = std::make_unique<engine::App>(testing_support::QuietConfig(o.seed));
  engine::App& app = *c->app;
  engine::App::Scope scope(app);
  if (o.backendPort) {
    std::unique_ptr<platform::BackendTransport> t =
        std::make_unique<platform::HttpBackendTransport>("127.0.0.1", o.backendPort);
    if (o.wrap) t = o.wrap(std::move(t));
    c->backend = &app.AddService<platform::BackendClient>(app, std::move(t));
  }
  platform::LocalIssuerConfig issuer;
  issuer.enabled = o.signIn;
  issuer.secret = kSignInSecret;
  issuer.subject = o.subject;
  issuer.displayName = o.userName;
  c->signIn = &app.AddService<platform::DesktopSignIn>(app, issuer);
  if (o.roomsPort)
    c->rooms = &app.AddService<platform::RoomClient>(
        app, std::make_unique<platform::EnetClientLink>("127.0.0.1", static_cast<uint16_t>(o.roomsPort)));
  c->gui = engine::gui::GuiRecorder::Install(app);
  if (o.game) {
    content::ClientSettings settings;
    settings.refreshOnOpen = o.refreshOnOpen;
    settings.fullScreen = false;
    content::RegisterGame(app, settings);
  }
  Client* raw = c.get();
  app.scenes.AddLoadedCallback([raw](int index) { raw->loadedScenes.push_back(index); });
  return c;
}

// Steps every client with the real time that passed (the servers keep real time) until `done`
// holds; false after `seconds`.
inline bool StepUntil(const std::vector<Client*>& clients, const std::function<bool()>& done, double seconds = 30) {
  using clock = std::chrono::steady_clock;
  const auto end = clock::now() + std::chrono::duration<double>(seconds);
  auto last = clock::now();
  while (!done()) {
    if (clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
    const auto now = clock::now();
    const float dt = std::clamp(std::chrono::duration<float>(now - last).count(), 0.001f, 0.1f);
    last = now;
    for (Client* c : clients) {
      engine::App::Scope scope(*c->app);
      c->app->Step(dt);
    }
  }
  return true;
}
inline bool StepUntil(Client& c, const std::function<bool()>& done, double seconds = 30) {
  return StepUntil(std::vector<Client*>{&c}, done, seconds);
}
// Steps for `seconds` of the clients' clock.
inline void StepFor(const std::vector<Client*>& clients, double seconds) {
  const double until = clients.front()->app->time.realtimeSinceStartup + seconds;
  StepUntil(
      clients, [&] { return clients.front()->app->time.realtimeSinceStartup >= until; }, seconds + 30);
}

}  // namespace gametest
