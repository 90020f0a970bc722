/*
 * Draws a number and maps it to a spawn list and a place in it, with -1 for nothing to take.
 */
#include "match/SpawnDraw.hpp"

#include <cstdlib>

#include "engine/Random.hpp"

int SpawnDraw::TeamIndex(int count, engine::Random& random) {
  if (count <= 0) return -1;
  return random.Range(0, count - 1);
}

SpawnDraw::Pick SpawnDraw::Ffa(int sizeA, int sizeB, engine::Random& random) {
  const int n = sizeA + sizeB;
  if (n <= 0) return {};
  if (n == 1) return FfaPoint(0, sizeA, sizeB);
  // Five points draw from -3 to 2: k is 0 or 3 once each, 1 or 2 twice, 4 never.
  return FfaPoint(std::abs(random.Range(2 - n, n - 2)), sizeA, sizeB);
}

SpawnDraw::Pick SpawnDraw::FfaPoint(int k, int sizeA, int sizeB) {
  if (k < 0 || sizeA < 0 || sizeB < 0) return {};
  if (k < sizeA) return {0, k};
  if (k - sizeA < sizeB) return {1, k - sizeA};
  return {};
}
