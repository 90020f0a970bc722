// The cost of one frame with N objects, each with an Update, a FixedUpdate and a running timed
// task; reports the time per object and the heap allocations of a steady-state frame.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/App.hpp"
#include "support/CountingNew.hpp"

using testing_support::gAllocations;

namespace {

using namespace engine;

class Spinner : public Component {
 public:
  float angle = 0;
  int fixedSteps = 0;
  int ticks = 0;
  void Start() override { StartTask("tick", Tick()); }
  void Update() override {
    angle += 90.0f * app().time.deltaTime;
    transform().SetLocalRotation(Quaternion::Euler(0, angle, 0));
  }
  void FixedUpdate() override { ++fixedSteps; }

 private:
  Task Tick() {
    for (;;) {
      ++ticks;
      co_await NextFrame();
    }
  }
};

void BM_Frame(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  AppConfig config;
  config.seed = 1;
  config.logToStderr = false;
  App app(config);
  for (int i = 0; i < n; ++i) {
    GameObject& o = app.CreateObject("spinner");
    o.transform().SetPosition({static_cast<float>(i % 32), 0, static_cast<float>(i / 32)});
    o.AddComponent<Spinner>();
  }
  for (int i = 0; i < 10; ++i) app.Step(0.02f);  // warm: Start, first task steps, vectors sized
  long long allocations = 0;
  long long frames = 0;
  for (auto _ : state) {
    long long before = gAllocations.load(std::memory_order_relaxed);
    app.Step(0.02f);
    allocations += gAllocations.load(std::memory_order_relaxed) - before;
    ++frames;
  }
  state.counters["objects"] = n;
  state.counters["ns_per_object"] =
      benchmark::Counter(static_cast<double>(frames) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_frame"] = frames ? static_cast<double>(allocations) / static_cast<double>(frames) : 0;
}
BENCHMARK(BM_Frame)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
