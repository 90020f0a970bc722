// The text pipeline without a window: how many texts a second it shapes and lays out (cache
// misses: HarfBuzz, FriBidi, line breaking), and what a frame of 200 cached labels costs, both as
// bare layout look-ups and as GUI labels of a whole GUI frame; with the heap allocations of each.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "engine/App.hpp"
#include "engine/gui/GUI.hpp"
#include "engine/gui/GuiService.hpp"
#include "engine/gui/TextLayout.hpp"
#include "support/CountingNew.hpp"

using testing_support::gAllocations;

namespace {

using namespace engine;
using namespace engine::gui;

// Labels of the kinds the game shows, in its seven languages.
const char* const kLabels[] = {
    "Join by Name",       "İsimle Katıl",
    "Per Name beitreten", "Войти по имени",
    "Rejoindre par nom",  "Gå med via namn",
    "انضم بالاسم",        "<color=#348BE1>COUNTER</color> 5 : 3 <color=#FF3030>TERORIST</color>",
    "سجل Ali 25 نقطة",    "Players: 12 / 16"};

std::string Label(int i) { return std::string(kLabels[i % 10]) + " " + std::to_string(i); }

TextSettings Style() {
  TextSettings s;
  s.fontSize = 18;
  s.alignment = TextAnchor::MiddleLeft;
  return s;
}

// Distinct texts each time: every one is shaped and laid out.
void BM_ShapeUncached(benchmark::State& state) {
  TextSettings s = Style();
  long long n = 0, runs = 0;
  for (auto _ : state) {
    std::string text = Label(static_cast<int>(n % 10)) + " #" + std::to_string(n);
    TextLines lines = TextLayout::Lines(text, s, {300, 30});
    for (const auto& l : lines) runs += static_cast<long long>(l.runs.size());
    ++n;
  }
  state.counters["texts_per_s"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsRate);
  state.counters["shaped_runs_per_s"] = benchmark::Counter(static_cast<double>(runs), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ShapeUncached)->Unit(benchmark::kMicrosecond);

// 200 cached labels looked up as a frame draws them.
void BM_CachedLabels(benchmark::State& state) {
  TextSettings s = Style();
  std::vector<std::string> labels;
  for (int i = 0; i < 200; ++i) labels.push_back(Label(i));
  for (const auto& l : labels) TextLayout::Lines(l, s, {300, 30});
  long long allocations = 0, frames = 0;
  for (auto _ : state) {
    long long before = gAllocations.load(std::memory_order_relaxed);
    for (const auto& l : labels) benchmark::DoNotOptimize(TextLayout::Lines(l, s, {300, 30}));
    allocations += gAllocations.load(std::memory_order_relaxed) - before;
    ++frames;
  }
  state.counters["labels"] = 200;
  state.counters["allocs_per_frame"] = frames ? static_cast<double>(allocations) / static_cast<double>(frames) : 0;
}
BENCHMARK(BM_CachedLabels)->Unit(benchmark::kMicrosecond);

class Labels : public Component {
 public:
  std::vector<std::string> texts;
  void OnGUI() override {
    for (size_t i = 0; i < texts.size(); ++i)
      GUI::Label(Rect(10.0f + 330.0f * static_cast<float>(i % 3), 10.0f + 8.0f * static_cast<float>(i / 3), 320, 24),
                 texts[i]);
  }
};

// A whole GUI frame (layout and repaint passes) of 200 labels whose layouts are cached.
void BM_GuiFrameOf200Labels(benchmark::State& state) {
  AppConfig config;
  config.seed = 1;
  config.logToStderr = false;
  App app(config);
  {
    App::Scope scope(app);
    auto& labels = app.CreateObject("labels").AddComponent<Labels>();
    for (int i = 0; i < 200; ++i) labels.texts.push_back(Label(i));
    GuiService::Install(app);
  }
  for (int i = 0; i < 5; ++i) app.Step(1.0f / 60.0f);
  uint64_t shaped = TextLayout::shapedCount();
  long long allocations = 0, frames = 0;
  for (auto _ : state) {
    long long before = gAllocations.load(std::memory_order_relaxed);
    testing_support::TraceAllocations trace;
    app.Step(1.0f / 60.0f);
    allocations += gAllocations.load(std::memory_order_relaxed) - before;
    ++frames;
  }
  state.counters["shaped_in_steady_frames"] = static_cast<double>(TextLayout::shapedCount() - shaped);
  state.counters["allocs_per_frame"] = frames ? static_cast<double>(allocations) / static_cast<double>(frames) : 0;
}
BENCHMARK(BM_GuiFrameOf200Labels)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
