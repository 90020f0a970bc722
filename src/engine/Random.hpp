#pragma once
// The App's random generator: seeded, deterministic across platforms (our own distributions,
// not the standard library's implementation-defined ones).
#include <cstdint>

namespace engine {

class Random {
 public:
  explicit Random(uint64_t seed = 0x9E3779B97F4A7C15ull) { InitState(seed); }
  void InitState(uint64_t seed);

  // a <= n < b. An empty range (a == b) gives a. A reversed range (b < a) gives b < n <= a,
  // the mirror of the forward case.
  int Range(int a, int b);
  // a <= x <= b, both ends included.
  float Range(float a, float b);
  // 0 <= x <= 1, both ends included.
  float value();
  uint32_t NextUInt();

 private:
  uint64_t s_[4];
};

}  // namespace engine
