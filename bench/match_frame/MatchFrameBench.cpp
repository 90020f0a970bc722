// The cost of one whole frame of a match client: one App with its own player and 15 remote
// players in a running "TDM" match on a map of about 200 boxes, every component live, the remote
// owners walking and streaming at the room's default 10 snapshots a second over the loopback
// service. The other 15 Apps and the hub run outside the timed part. Reports the time of the
// measured App's frame and its heap allocations in steady state.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "content/FixtureMap.hpp"
#include "content/PlayerTemplate.hpp"
#include "content/TestMap.hpp"
#include "engine/App.hpp"
#include "engine/Camera.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "match/GameSettings.hpp"
#include "match/RoomController.hpp"
#include "match/Wire.hpp"
#include "platform/rooms/RoomClient.hpp"
#include "player/PlayerNetwork.hpp"
#include "server/rooms/LoopbackHub.hpp"
#include "support/CountingNew.hpp"

using testing_support::gAllocations;

namespace {

using engine::Vector3;
using platform::ToValue;

constexpr int kPlayers = 16;
constexpr float kDt = 1.0f / 60;
constexpr int kExtraBoxes = 180;  // on top of the fixture map's own

// The App owns what rooms and player point to, so both pointers go stale once app is destroyed.
// player stays null until Spawn has run, and after it if nothing was instantiated.
struct Peer {
  std::unique_ptr<engine::App> app;
  platform::RoomClient* rooms = nullptr;
  PlayerNetwork* player = nullptr;
  Vector3 centre;
};

class Match {
 public:
  // Every peer goes through Join before the first Spawn, so the clients have entered the room and
  // built the map when player objects start to appear. The hub is given its starting time before
  // it hands out a link.
  Match() {
    hub_.Tick(now_);
    for (int i = 0; i < kPlayers; ++i) Join(i);
    for (int i = 0; i < kPlayers; ++i) Spawn(i);
    Run(6);  // past the spawn shields and the movement hold; buffers full
  }
  // Each RoomClient holds a link made by hub_, so the Apps must go first. Declaring peers_ after
  // hub_ gives the same order when the members are destroyed.
  ~Match() { peers_.clear(); }

  // Everybody but the measured client, and the hub.
  void StepOthers() {
    // The clock moves only here, so a full frame is this call followed by StepMeasured. Index 0 is
    // the measured client, which the loop leaves out.
    now_ += kDt;
    hub_.Tick(now_);
    for (size_t i = 1; i < peers_.size(); ++i) {
      Peer& p = peers_[i];
      engine::App::Scope scope(*p.app);
      Walk(p);
      p.app->Step(kDt);
    }
  }
  void StepMeasured() {
    engine::App::Scope scope(*peers_[0].app);
    peers_[0].app->Step(kDt);
  }
  void Run(float seconds) {
    // The quotient is truncated: 6 seconds comes to about 360 frames.
    for (int n = static_cast<int>(seconds / kDt); n > 0; --n) {
      StepOthers();
      StepMeasured();
    }
  }
  engine::App& measured() { return *peers_[0].app; }
  int RemoteCopies() {
    engine::App::Scope scope(measured());
    int n = 0;
    for (PlayerNetwork* pn : measured().FindObjectsOfType<PlayerNetwork>()) n += pn->isMine() ? 0 : 1;
    return n;
  }

 private:
  void Walk(Peer& p) {
    if (!p.player) return;
    // At 0.8 radians a second and radius 3 a player covers 2.4 units a second, or 0.04 a frame.
    // All walkers use the same clock, so they move in phase and keep their spacing.
    const float a = static_cast<float>(now_) * 0.8f;
    p.player->transform().SetPosition(p.centre + Vector3(std::cos(a), 0, std::sin(a)) * 3.0f);
  }

  void Step() {
    StepOthers();
    StepMeasured();
  }

  template <class Pred>
  void StepUntil(Pred done) {
    // The limit of 3000 frames is 50 simulated seconds. Running out is not reported here; a peer
    // that never got in shows up later as a missing remote copy.
    for (int i = 0; i < 3000 && !done(); ++i) Step();
  }

  void Join(int i) {
    // The reference stays valid because peers_ grows only in the next Join. app has to be set
    // before the first Step, which dereferences it for all peers so far.
    Peer& p = peers_.emplace_back();
    engine::AppConfig cfg;
    cfg.seed = 1 + i;
    cfg.logToStderr = false;
    cfg.name = "p" + std::to_string(i);
    p.app = std::make_unique<engine::App>(cfg);
    engine::App::Scope scope(*p.app);
    p.app->scenes.Register(0, "Launcher", [](engine::Scene&) {});
    p.app->scenes.Register(1, "Menu", [](engine::Scene&) {});
    content::RegisterTestMap(*p.app);
    p.rooms = &p.app->AddService<platform::RoomClient>(*p.app, hub_.CreateLink());
    p.rooms->SetNickname(cfg.name);
    p.rooms->Connect("quorvel_v1.0");
    StepUntil([&] { return p.rooms->isConnected(); });
    platform::RoomOptions options;
    options.maxPlayers = kPlayers;
    options.customProperties[wire::room::MapName] = ToValue(std::string(content::kTestMapName));
    options.customProperties[wire::room::GameMode] = ToValue(std::string(wire::mode::TDM));
    options.customProperties[wire::room::SpecMode] = ToValue(std::string("CLOSE"));
    options.customProperties[wire::room::RoundDuration] = ToValue(3600.0f);
    {
      // The frames run by StepUntil open scopes for other Apps, so this App's scope is opened
      // afresh before calling into it.
      engine::App::Scope s(*p.app);
      p.rooms->JoinOrCreateRoom("Room", options);
    }
    StepUntil([&] { return p.rooms->inRoom(); });
    {
      engine::App::Scope s(*p.app);
      p.rooms->SetMessageQueueRunning(false);
      p.app->scenes.LoadScene(content::kTestMapName);
    }
    // One frame runs between LoadScene and activeScene(), so that the boxes go into the map's
    // scene and not the one before it.
    Step();
    engine::App::Scope s(*p.app);
    content::SetUpMap(*p.app);
    engine::Scene& scene = p.app->scenes.activeScene();
    content::FixtureMap::Build(scene);
    // Crates and pillars over the open ground, about 200 boxes in all.
    p.app->BeginBuild();
    for (int k = 0; k < kExtraBoxes; ++k) {
      engine::GameObject& box = scene.CreateObject("Crate" + std::to_string(k));
      // Columns are 8 apart and rows 6, with k / 16 an integer division: k = 17 is column 1, row
      // 1, at x -52, z -54.
      box.transform().SetPosition({-60.0f + 8.0f * static_cast<float>(k % 16), 1, -60.0f + 6.0f * (k / 16)});
      box.AddComponent<engine::BoxCollider>(Vector3(1.5f, 2, 1.5f));
    }
    p.app->EndBuild();
  }

  void Spawn(int i) {
    Peer& p = peers_[i];
    // Even indices get team 1 and odd ones team 2, eight players each; the measured client is on
    // team 1.
    const int team = 1 + i % 2;
    {
      engine::App::Scope s(*p.app);
      p.rooms->SetLocalPlayerProperties({{wire::player::Team, ToValue(team)}});
    }
    Step();
    engine::App::Scope s(*p.app);
    RoomController* rc = GameSettings::Get().rc.get();
    // Two rows of eight, 8 apart: i = 9 stands at x -22, z -47.
    p.centre = {-30.0f + 8.0f * static_cast<float>(i % 8), 0, -55.0f + 8.0f * (i / 8)};
    engine::GameObject* o = p.rooms->Instantiate(content::kPlayerTemplate, p.centre, {});
    // A null player is tolerated: Walk skips that peer.
    p.player = o ? o->GetComponent<PlayerNetwork>() : nullptr;
    if (rc) {
      rc->ourPlayer = engine::Ref<PlayerNetwork>(p.player);
      rc->showScoreBoard = false;
      if (rc->welcomeCamera) rc->welcomeCamera->gameObject().SetActive(false);
    }
    GameSettings::Get().ourTeam = wire::ToTeam(team);
  }

  double now_ = 1000;
  server::rooms::LoopbackHub hub_;
  std::vector<Peer> peers_;
};

void BM_MatchFrame(benchmark::State& state) {
  Match match;
  // After SkipWithError the loop below runs no iterations.
  if (match.RemoteCopies() != kPlayers - 1) state.SkipWithError("remote copies missing");
  long long allocations = 0, frames = 0;
  for (auto _ : state) {
    match.StepOthers();
    const long long before = gAllocations.load();
    const auto t0 = std::chrono::steady_clock::now();
    {
      testing_support::TraceAllocations trace;
      match.StepMeasured();
    }
    const auto t1 = std::chrono::steady_clock::now();
    allocations += gAllocations.load() - before;
    ++frames;
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
  state.counters["remote_players"] = match.RemoteCopies();
}
// Manual time makes the result, and the 2 second minimum, count only what SetIterationTime is
// given, so StepOthers does not add to it.
BENCHMARK(BM_MatchFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
