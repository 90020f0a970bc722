// Query and controller costs on a map of 200 static boxes with 16 player capsules: ray casts that
// hit a player and that miss everything, overlap spheres of the explosion radii, and one fixed
// step of 16 moving character controllers.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/App.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/CharacterController.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/physics/PhysicsWorld.hpp"

namespace {

using namespace engine;

struct Map {
  std::unique_ptr<App> app;
  PhysicsWorld* world = nullptr;
  std::vector<CharacterController*> players;

  Map() {
    AppConfig c;
    c.name = "bench";
    c.seed = 7;
    c.logToStderr = false;
    app = std::make_unique<App>(c);
    app->MakeCurrent();
    Scene& scene = app->scenes.activeScene();
    world = &scene.Extension<PhysicsWorld>();
    GameObject& floor = scene.CreateObject("Floor");
    floor.transform().SetPosition({0, -0.5f, 0});
    floor.AddComponent<BoxCollider>(Vector3(120, 1, 120));
    // 199 more boxes: a grid of crates and walls of varied size, 6 apart, lanes left between.
    int n = 0;
    for (int i = 0; i < 20 && n < 199; ++i) {
      for (int j = 0; j < 10 && n < 199; ++j, ++n) {
        GameObject& o = scene.CreateObject("Box");
        float h = 1 + static_cast<float>((i * 7 + j * 3) % 4);
        o.transform().SetPosition({-57 + i * 6.0f, h / 2, -27 + j * 6.0f});
        o.transform().SetRotation(Quaternion::Euler(0, static_cast<float>((i * 13 + j * 29) % 90), 0));
        o.AddComponent<BoxCollider>(Vector3(1.5f + static_cast<float>(j % 3), h, 1 + static_cast<float>(i % 2)));
      }
    }
    for (int k = 0; k < 16; ++k) {
      GameObject& p = scene.CreateObject("Player");
      p.SetTag("Player");
      p.transform().SetPosition({-54 + k * 6.0f, 0.01f, -30});
      players.push_back(&p.AddComponent<CharacterController>());
    }
    world->SyncTransforms();
  }
};

Map& TheMap() {
  static Map map;
  return map;
}

void BM_RaycastHitPlayer(benchmark::State& state) {
  Map& m = TheMap();
  size_t k = 0;
  RaycastHit hit;
  for (auto _ : state) {
    Vector3 target = m.players[k++ % m.players.size()]->WorldCenter();
    bool found = m.world->Raycast(target + Vector3(3, 0.5f, -20), target - (target + Vector3(3, 0.5f, -20)), hit, 500);
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_RaycastHitPlayer);

void BM_RaycastMiss(benchmark::State& state) {
  Map& m = TheMap();
  int k = 0;
  RaycastHit hit;
  for (auto _ : state) {
    // Up and out between the boxes: the ray crosses the whole world and meets nothing.
    float x = -54 + static_cast<float>(k++ % 19) * 6;
    bool found = m.world->Raycast({x, 1, -33}, {0.3f, 1, 0.2f}, hit, 500);
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_RaycastMiss);

void BM_RaycastAcrossMap(benchmark::State& state) {
  Map& m = TheMap();
  int k = 0;
  RaycastHit hit;
  for (auto _ : state) {
    // Level shots along the rows: each meets the first box in its way.
    float z = -27 + static_cast<float>(k++ % 10) * 6;
    bool found = m.world->Raycast({-60, 0.5f, z}, {1, 0, 0}, hit, 500);
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_RaycastAcrossMap);

void BM_OverlapSphere(benchmark::State& state) {
  Map& m = TheMap();
  const float radius = static_cast<float>(state.range(0));
  size_t k = 0;
  for (auto _ : state) {
    Vector3 at = m.players[k++ % m.players.size()]->WorldCenter();
    auto list = m.world->OverlapSphere(at, radius);
    benchmark::DoNotOptimize(list.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_OverlapSphere)->Arg(6)->Arg(12)->Arg(15)->Arg(30);

void BM_Move16ControllersOneFixedStep(benchmark::State& state) {
  Map& m = TheMap();
  int frame = 0;
  for (auto _ : state) {
    // Back and forth along the lanes between the box rows, pushed down as walking does.
    float dir = (frame++ / 50) % 2 == 0 ? 1.0f : -1.0f;
    for (CharacterController* c : m.players) c->Move(Vector3(0.3f * dir, -0.8f, 6 * dir) * 0.02f);
    m.world->FixedStep(0.02f);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_Move16ControllersOneFixedStep);

}  // namespace

BENCHMARK_MAIN();
