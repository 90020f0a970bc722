// A bot match of 16 clients in one process on the embedded services: how many seconds of match the
// virtual clock gets through in a second of wall time, and what one client's frame costs.
//   sim_seconds_per_second: simulated match seconds per wall second (all 16 clients and the room service)
//   client_frame_seconds:   wall seconds per frame of one client
#include <benchmark/benchmark.h>

#include <sstream>

#include "bots/BotMatch.hpp"

namespace {

void BM_SixteenBotMatch(benchmark::State& state) {
  bots::BotMatchOptions o;
  o.bots = 16;
  o.rounds = 1000;  // never over while measured
  o.roundSeconds = 120;
  o.postScores = false;
  bots::BotMatch match(o);
  std::ostringstream out;
  if (!match.Begin(out)) {
    state.SkipWithError(out.str().c_str());
    return;
  }
  // Into the play: everybody has a side and the first round is on.
  for (int i = 0; i < 500; ++i) match.Frame();
  long long frames = 0;
  for (auto _ : state) {
    match.Frame();
    ++frames;
  }
  state.counters["sim_seconds_per_second"] =
      benchmark::Counter(static_cast<double>(frames) * o.frameSeconds, benchmark::Counter::kIsRate);
  state.counters["client_frame_seconds"] = benchmark::Counter(
      static_cast<double>(frames) * o.bots, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SixteenBotMatch)->Unit(benchmark::kMillisecond)->MinTime(5.0);

}  // namespace

BENCHMARK_MAIN();
