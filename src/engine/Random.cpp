/*
 * Turns one 64-bit seed into a repeatable stream of 32-bit numbers and maps them onto int and
 * float ranges. InitState fills the four state words and NextUInt advances them; the other methods
 * draw through it, so results depend on both the seed and the order of calls.
 */
#include "engine/Random.hpp"

namespace engine {

namespace {
uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

void Random::InitState(uint64_t seed) {
  for (auto& s : s_) s = SplitMix(seed);
}

uint32_t Random::NextUInt() {
  // xoshiro256**
  uint64_t result = Rotl(s_[1] * 5, 7) * 9;
  uint64_t t = s_[1] << 17;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = Rotl(s_[3], 45);
  return static_cast<uint32_t>(result >> 32);
}

int Random::Range(int a, int b) {
  // Returns without a draw, so the stream does not advance; it also keeps the modulo below from
  // dividing by zero.
  if (a == b) return a;
  if (a < b) {
    // Widened first because the span may not fit an int: -2000000000 to 2000000000 gives
    // 4000000000.
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(b) - a);
    return static_cast<int>(a + static_cast<int64_t>(NextUInt() % span));
  }
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(a) - b);
  // Range(5, 2) has a span of 3 and gives 5, 4 or 3.
  return static_cast<int>(a - static_cast<int64_t>(NextUInt() % span));
}

float Random::value() { return static_cast<float>(NextUInt() / 4294967295.0); }

float Random::Range(float a, float b) {
  float v = a + (b - a) * value();
  // Rounding can push a + (b - a) * 1 past b; the range includes its ends and nothing beyond.
  if (a <= b) return v < a ? a : (v > b ? b : v);
  return v > a ? a : (v < b ? b : v);
}

}  // namespace engine
