#pragma once
// NavGrid: where a bot can walk, derived from the map's own colliders (what a player sees of the
// map): a grid of 1 m cells on the floor, a cell free when a standing body fits there and no water
// covers it. Paths are A* over the eight neighbours, a diagonal only past two free sides.
#include <vector>

#include "engine/Math.hpp"

namespace bots {

class NavGrid {
 public:
  static constexpr float kCell = 1.0f;
  static constexpr float kHalfExtent = 60.0f;  // the largest map reaches 40 m from its centre

  // Probes the physics world of the current App's active scene. Colliders of player objects are
  // left out (bodies move; the grid is the map's).
  void Build();
  bool built() const { return !free_.empty(); }

  bool Free(engine::Vector3 p) const;
  // The free cell nearest to `p` (searching outwards); `p` itself when none is near.
  engine::Vector3 NearestFree(engine::Vector3 p) const;
  // Cell centres from `from` to `to` (both ends included when free); empty when there is no way.
  std::vector<engine::Vector3> Path(engine::Vector3 from, engine::Vector3 to) const;
  // A free cell centre drawn from the current App's random generator.
  engine::Vector3 RandomFree() const;
  int freeCount() const { return freeCount_; }

 private:
  int Index(int x, int z) const { return z * size_ + x; }
  bool Cell(engine::Vector3 p, int& x, int& z) const;
  engine::Vector3 Centre(int x, int z) const;
  bool FreeAt(int x, int z) const { return x >= 0 && z >= 0 && x < size_ && z < size_ && free_[Index(x, z)]; }

  int size_ = 0;
  std::vector<char> free_;
  std::vector<float> floorY_;
  int freeCount_ = 0;
};

}  // namespace bots
