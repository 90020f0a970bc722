#pragma once
// Several clients in one room over the loopback hub, all on one virtual clock: each client is an
// App with its room client, the menu scene and the test map; joining loads the map and places the
// round controller the way the lobby does.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "content/TestMap.hpp"
#include "engine/App.hpp"
#include "match/GameSettings.hpp"
#include "match/RoomController.hpp"
#include "match/Wire.hpp"
#include "platform/rooms/RoomClient.hpp"
#include "server/rooms/LoopbackHub.hpp"
#include "support/QuietConfig.hpp"

namespace matchtest {

// Every room table change this client was told of, in order, with the virtual time.
struct RoomChangeRecorder : engine::Component, platform::RoomCallbacks {
  struct Entry {
    double at;
    platform::Table changed;
  };
  std::vector<Entry> entries;
  const double* clock = nullptr;
  void OnRoomPropertiesChanged(const platform::Table& changed) override { entries.push_back({*clock, changed}); }
  // Changes that carried `key`, with the time they arrived.
  std::vector<Entry> With(const char* key) const {
    std::vector<Entry> out;
    for (const auto& e : entries)
      if (e.changed.count(key)) out.push_back(e);
    return out;
  }
};

// Holds the room's messages from the moment of joining, as the lobby does while the map loads, so
// that the objects already in the room are built in the map scene.
struct PauseOnJoin : engine::Component, platform::RoomCallbacks {
  void OnJoinedRoom() override {
    if (auto* rooms = app().GetService<platform::RoomClient>()) rooms->SetMessageQueueRunning(false);
  }
};

struct Client {
  std::unique_ptr<engine::App> app;
  platform::RoomClient* rooms = nullptr;
  RoomChangeRecorder* recorder = nullptr;
  std::string name;

  RoomController* rc() const {
    engine::App::Scope scope(*app);
    return GameSettings::Get().rc.get();
  }
  GameSettings& gs() const { return app->Global<GameSettings>(); }
  const platform::Table& room() const { return rooms->currentRoom()->customProperties(); }
  int RoomInt(const char* key, int fallback = -100) const { return wire::ReadInt(room(), key, fallback); }
};

struct RoomSetup {
  std::string mode = wire::mode::TDM;
  float roundDuration = 600;
  int killLimit = -1;  // written only when above 0, as the lobby does
  std::string room = "Room";
};

class MatchWorld {
 public:
  static constexpr float kDt = 0.02f;

  MatchWorld() { hub.Tick(now); }
  ~MatchWorld() {
    // Apps go before the hub's links would report anything further.
    clients.clear();
  }

  double now = 1000.0;  // the server has been up a while, as a real one has
  server::rooms::LoopbackHub hub;
  std::vector<std::unique_ptr<Client>> clients;
  // Runs on every new client's App before it connects (templates, stored settings).
  std::function<void(engine::App&)> setUpApp;

  Client& operator[](size_t i) { return *clients.at(i); }

  // A connected client that has not joined yet.
  Client& AddClient(const std::string& name) {
    auto c = std::make_unique<Client>();
    engine::AppConfig cfg = testing_support::QuietConfig(1 + clients.size(), name);
    c->app = std::make_unique<engine::App>(cfg);
    c->name = name;
    engine::App::Scope scope(*c->app);
    c->app->scenes.Register(0, "Launcher", [](engine::Scene&) {});
    c->app->scenes.Register(1, "Menu", [](engine::Scene&) {});
    content::RegisterTestMap(*c->app);
    if (setUpApp) setUpApp(*c->app);
    c->rooms = &c->app->AddService<platform::RoomClient>(*c->app, hub.CreateLink());
    c->rooms->SetNickname(name);
    c->rooms->Connect("quorvel_v1.0");
    Client& ref = *c;
    clients.push_back(std::move(c));
    ASSERT_TRUE_OR_FAIL(StepUntil([&] { return ref.rooms->isConnected(); }), "connect " + name);
    return ref;
  }

  // Joins (the first one creates) the room and goes through the map load like the lobby.
  Client& Join(const std::string& name, const RoomSetup& setup = {}) {
    Client& c = AddClient(name);
    Enter(c, setup);
    return c;
  }

  // A connected client (also one that has left a room before) joins the room of `setup`.
  void Enter(Client& c, const RoomSetup& setup = {}) {
    const std::string& name = c.name;
    platform::RoomOptions options;
    options.maxPlayers = 16;
    options.customProperties[wire::room::MapName] = platform::ToValue(std::string(content::kTestMapName));
    options.customProperties[wire::room::GameMode] = platform::ToValue(setup.mode);
    options.customProperties[wire::room::SpecMode] = platform::ToValue(std::string("CLOSE"));
    options.customProperties[wire::room::RoundDuration] = platform::ToValue(setup.roundDuration);
    if (setup.killLimit > 0) options.customProperties[wire::room::KillLimit] = platform::ToValue(setup.killLimit);
    {
      engine::App::Scope scope(*c.app);
      c.app->CreateObject("PauseOnJoin").AddComponent<PauseOnJoin>();
      c.rooms->JoinOrCreateRoom(setup.room, options);
    }
    ASSERT_TRUE_OR_FAIL(StepUntil([&] { return c.rooms->inRoom(); }), "join " + name);
    {
      engine::App::Scope scope(*c.app);
      c.app->scenes.LoadScene(content::kTestMapName);
    }
    Step();
    {
      engine::App::Scope scope(*c.app);
      EXPECT_NE(content::SetUpMap(*c.app), nullptr);
      c.recorder = &c.app->CreateObject("Recorder").AddComponent<RoomChangeRecorder>();
      c.recorder->clock = &now;
    }
    ASSERT_TRUE_OR_FAIL(StepUntil([&] { return c.rc() && c.rc()->doneSetup; }), "set-up " + name);
  }

  // One frame of every client, then the hub, on the shared clock.
  void Step(float dt = kDt) {
    now += dt;
    hub.Tick(now);
    for (auto& c : clients) {
      if (!c->app) continue;
      engine::App::Scope scope(*c->app);
      c->app->Step(dt);
    }
  }
  void Run(float seconds) {
    int n = static_cast<int>(seconds / kDt + 0.5f);
    for (int i = 0; i < n; ++i) Step();
  }
  // Steps until `done` holds, at most `limit` seconds of virtual time.
  bool StepUntil(const std::function<bool()>& done, float limit = 30) {
    for (float t = 0; t < limit; t += kDt) {
      if (done()) return true;
      Step();
    }
    return done();
  }

  // Writes as the given client (the server applies its rights).
  void WriteRoom(Client& c, const platform::Table& changes) {
    engine::App::Scope scope(*c.app);
    c.rooms->SetRoomProperties(changes);
  }
  void WritePlayer(Client& writer, int actor, const platform::Table& changes) {
    engine::App::Scope scope(*writer.app);
    auto p = writer.rooms->GetPlayer(actor);
    ASSERT_NE(p, nullptr);
    writer.rooms->SetPlayerProperties(*p, changes);
  }
  int Actor(Client& c) const { return c.rooms->localPlayer().actorNumber(); }

  // The master's room time as its round controller sees it.
  double Clock(Client& c) const { return c.rooms->time(); }

 private:
  // gtest's ASSERT_* only works in void functions; this records and goes on.
  static void ASSERT_TRUE_OR_FAIL(bool ok, const std::string& what) {
    if (!ok) ADD_FAILURE() << "timed out: " << what;
  }
};

}  // namespace matchtest
