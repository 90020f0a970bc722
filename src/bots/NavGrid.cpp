/*
 * Samples the physics world once into a grid of free cells with floor heights, then answers
 * walking queries from that grid alone. Build has to run first: before it the size is 0, no cell
 * counts as free, Path returns nothing and NearestFree hands back its input. Path moves both ends
 * to free cells with NearestFree, then searches over cell numbers (z * size + x) and turns the
 * result back into world points with Centre. Later changes to the map are not seen until Build
 * runs again.
 */
#include "bots/NavGrid.hpp"

#include <algorithm>
#include <cmath>
#include <queue>

#include "engine/App.hpp"
#include "engine/GameObject.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/Physics.hpp"
#include "match/Wire.hpp"
#include "player/PlayerNetwork.hpp"

using engine::Vector3;

namespace bots {

namespace {

// A standing body: this wide, from knee to head height. Steps and low kerbs stay walkable.
constexpr float kBodyRadius = 0.55f;
// With the body radius of 0.55 the two spheres cover 0.35 to 1.45 m and 1.05 to 2.15 m above the
// floor. They overlap, so nothing fits between them, and what stays below 0.35 m does not block.
constexpr float kProbeLow = 0.9f, kProbeHigh = 1.6f;
// A surface outside this range is no floor to walk on: a crate top at 1.2 m closes its cell.
constexpr float kMaxFloorY = 0.6f, kMinFloorY = -0.4f;

bool IsPlayerPart(const engine::Collider* c) {
  return c && c->gameObject().GetComponentInParent<PlayerNetwork>() != nullptr;
}

// The query includes triggers because the sea may be one; other triggers are passed through.
bool Blocked(Vector3 at) {
  for (engine::Collider* c : engine::Physics::OverlapSphere(at, kBodyRadius, engine::Physics::kAllLayers,
                                                            engine::QueryTriggerInteraction::Collide)) {
    if (IsPlayerPart(c)) continue;
    if (!c->isTrigger() || c->gameObject().tag() == wire::scene::Sea) return true;
  }
  return false;
}

// Water slows a body down to a crawl: a cell whose floor it covers is no way to walk.
bool Wet(Vector3 floor) {
  // This sphere reaches from 0.35 m below the floor to 0.75 m above it, so it finds shallow water
  // that the low probe of Blocked misses. Solid colliders are ignored here, as the floor itself
  // lies inside the sphere.
  for (engine::Collider* c :
       engine::Physics::OverlapSphere(floor + Vector3(0, 0.2f, 0), kBodyRadius, engine::Physics::kAllLayers,
                                      engine::QueryTriggerInteraction::Collide))
    if (c->isTrigger() && c->gameObject().tag() == wire::scene::Sea) return true;
  return false;
}

}  // namespace

void NavGrid::Build() {
  // 2 * 60 / 1 gives 120 cells a side, 14400 in all.
  size_ = static_cast<int>(2 * kHalfExtent / kCell);
  free_.assign(static_cast<size_t>(size_ * size_), 0);
  floorY_.assign(free_.size(), 0);
  freeCount_ = 0;
  for (int z = 0; z < size_; ++z)
    for (int x = 0; x < size_; ++x) {
      const Vector3 c = Centre(x, z);
      engine::RaycastHit hit;
      // The floor under the cell: the first solid surface below head height.
      if (!engine::Physics::Raycast(Vector3(c.x, 3.0f, c.z), Vector3(0, -1, 0), hit, 6.0f, engine::Physics::kAllLayers,
                                    engine::QueryTriggerInteraction::Ignore))
        continue;
      if (IsPlayerPart(hit.collider) || hit.point.y > kMaxFloorY || hit.point.y < kMinFloorY) continue;
      const float y = hit.point.y;
      if (Blocked(Vector3(c.x, y + kProbeLow, c.z)) || Blocked(Vector3(c.x, y + kProbeHigh, c.z)) ||
          Wet(Vector3(c.x, y, c.z)))
        continue;
      // Cells start closed, so each continue above leaves one closed. The count must match the set
      // flags, as RandomFree draws from it.
      free_[static_cast<size_t>(Index(x, z))] = 1;
      floorY_[static_cast<size_t>(Index(x, z))] = y;
      ++freeCount_;
    }
}

// Rounds down, not towards zero: -60.5 gives cell -1 and is refused, where truncation would give
// 0. The outputs are written even when the result is false, and NearestFree uses them.
bool NavGrid::Cell(Vector3 p, int& x, int& z) const {
  x = static_cast<int>(std::floor((p.x + kHalfExtent) / kCell));
  z = static_cast<int>(std::floor((p.z + kHalfExtent) / kCell));
  return x >= 0 && z >= 0 && x < size_ && z < size_;
}

Vector3 NavGrid::Centre(int x, int z) const {
  const float y =
      free_.empty() || x < 0 || z < 0 || x >= size_ || z >= size_ ? 0.0f : floorY_[static_cast<size_t>(Index(x, z))];
  return Vector3(-kHalfExtent + (static_cast<float>(x) + 0.5f) * kCell, y,
                 -kHalfExtent + (static_cast<float>(z) + 0.5f) * kCell);
}

bool NavGrid::Free(Vector3 p) const {
  int x = 0, z = 0;
  return Cell(p, x, z) && FreeAt(x, z);
}

Vector3 NavGrid::NearestFree(Vector3 p) const {
  int x = 0, z = 0;
  Cell(p, x, z);
  // A point off the grid starts from the edge: 75 gives cell 135, clamped to 119. The inner max
  // keeps the bounds in order when the size is still 0.
  x = std::clamp(x, 0, std::max(0, size_ - 1));
  z = std::clamp(z, 0, std::max(0, size_ - 1));
  for (int r = 0; r < 12; ++r)
    for (int dz = -r; dz <= r; ++dz)
      for (int dx = -r; dx <= r; ++dx) {
        // Visits only the rim of each square ring, as the inside was searched before. The first
        // hit in scan order wins within a ring.
        if (std::max(std::abs(dx), std::abs(dz)) != r) continue;
        if (FreeAt(x + dx, z + dz)) return Centre(x + dx, z + dz);
      }
  return p;
}

std::vector<Vector3> NavGrid::Path(Vector3 fromP, Vector3 toP) const {
  std::vector<Vector3> out;
  if (!built()) return out;
  const Vector3 a = NearestFree(fromP), b = NearestFree(toP);
  int ax = 0, az = 0, bx = 0, bz = 0;
  if (!Cell(a, ax, az) || !Cell(b, bx, bz) || !FreeAt(ax, az) || !FreeAt(bx, bz)) return out;
  const int start = Index(ax, az), goal = Index(bx, bz);
  std::vector<float> cost(free_.size(), 1e30f);
  std::vector<int> from(free_.size(), -1);
  // The straight distance in cells never exceeds the real cost, so the goal's first pop is the
  // shortest way. For 3 by 4 cells it gives 5, while walking costs about 5.24.
  auto h = [&](int i) {
    const float dx = static_cast<float>(i % size_ - bx), dz = static_cast<float>(i / size_ - bz);
    return std::sqrt(dx * dx + dz * dz);
  };
  // (estimate, cell): ties go to the lower cell number, so the same query gives the same path.
  using Entry = std::pair<float, int>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
  cost[static_cast<size_t>(start)] = 0;
  open.push({h(start), start});
  while (!open.empty()) {
    const auto [f, i] = open.top();
    open.pop();
    if (i == goal) break;
    const float g = cost[static_cast<size_t>(i)];
    // A cheaper route pushes a second entry and leaves the old one queued; the margin absorbs
    // rounding.
    if (f - h(i) > g + 1e-4f) continue;  // a stale entry
    const int x = i % size_, z = i / size_;
    for (int dz = -1; dz <= 1; ++dz)
      for (int dx = -1; dx <= 1; ++dx) {
        if ((dx == 0 && dz == 0) || !FreeAt(x + dx, z + dz)) continue;
        // From (3,3) to (4,4) both (4,3) and (3,4) must be free, so a body does not cut a corner.
        if (dx != 0 && dz != 0 && (!FreeAt(x + dx, z) || !FreeAt(x, z + dz))) continue;
        const int n = Index(x + dx, z + dz);
        const float step = dx != 0 && dz != 0 ? 1.41421356f : 1.0f;
        if (g + step < cost[static_cast<size_t>(n)]) {
          cost[static_cast<size_t>(n)] = g + step;
          from[static_cast<size_t>(n)] = i;
          open.push({g + step + h(n), n});
        }
      }
  }
  // A goal without a predecessor was not reached, unless it is the start, which gives a path of
  // one cell.
  if (from[static_cast<size_t>(goal)] < 0 && goal != start) return out;
  for (int i = goal; i >= 0; i = from[static_cast<size_t>(i)]) {
    out.push_back(Centre(i % size_, i / size_));
    if (i == start) break;
  }
  std::reverse(out.begin(), out.end());
  return out;
}

Vector3 NavGrid::RandomFree() const {
  if (freeCount_ == 0) return Vector3(0, 0, 0);
  // Counts down over the free cells in index order: with 4, 9 and 12 free, a draw of 1 gives 9.
  int n = engine::App::Current().random.Range(0, freeCount_);
  for (size_t i = 0; i < free_.size(); ++i)
    if (free_[i] && n-- == 0) return Centre(static_cast<int>(i) % size_, static_cast<int>(i) / size_);
  return Vector3(0, 0, 0);
}

}  // namespace bots
