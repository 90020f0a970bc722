#pragma once
// A small map for tests, benchmarks and demos: a floor with boundary walls and parallel lanes, each
// running along +z from z = 0, holding one feature. Every piece is a named child of the root
// "FixtureMap", on layer 0; volumes are triggers with the tags the game looks for.
//
// lane x   pieces (z ranges are of the piece's near and far faces)
//   -52    "MetalWall" (tag "Metal"), 0.5 thick, z 6 ... 6.5
//   -46    "ThinWall" 0.2 thick, z 6 ... 6.2; "BackWall" 1 thick, z 9 ... 10
//   -40    "HitBox" trigger (tag "Body"), 0.6 x 1.8 x 0.6 around z 5; "ShootWall" z 8 ... 9
//   -20    "Wall", 12 wide, 4 high, z 9.5 ... 10.5
//    -8    "LowCeiling", 4 wide, underside at y 1.4, z 8 ... 12
//     5    "Step", 0.25 high, z 5 ... 10
//    15    "SteepRamp" 60 degrees, rising from z 5
//    25    "ShallowRamp" 20 degrees, rising from z 5
//    35    trigger volumes "Ladder" (tag "Ladder") z 5 ... 7, "Sea" (tag "Sea") z 10 ... 14,
//          "SiteA" (tag "A") z 17 ... 20, "SiteB" (tag "B") z 23 ... 26; all 4 wide, 3 high; the
//          "Ladder" volume is a ladder (LadderScript) climbing up +y, facing +z
//    45    "LadderTower" 4 wide, 14 high, z 8 ... 12, with "TowerLadder" (tag "Ladder", LadderScript)
//          on its near face: 2 wide, z 7 ... 8, up to y 14.6; its reference point is the foot of the
//          tower's face (45, 0, 8), up the climbing direction, forward into the tower
//    52    "Ledge10"   top at y 10,   z 4 ... 8   (a fall off its far edge is the damage threshold)
//    58    "Ledge12.7" top at y 12.7, z 4 ... 8
//    64    "Ledge14.9" top at y 14.9, z 4 ... 8;  all three 4 wide, standing on the floor
// The floor's top is y = 0; the boundary walls stand at x, z = +-70.
#include "engine/GameObject.hpp"
#include "engine/Scene.hpp"

namespace content {

using engine::GameObject;
using engine::Scene;

struct FixtureMap {
  static constexpr float kMetalLaneX = -52, kMetalWallZ = 6;
  static constexpr float kThinLaneX = -46, kThinWallZ = 6, kThinWallThickness = 0.2f, kBackWallZ = 9;
  static constexpr float kShootLaneX = -40, kHitBoxZ = 5, kShootWallZ = 8;
  static constexpr float kWallLaneX = -20, kWallZ = 9.5f, kWallHalfWidth = 6;
  static constexpr float kCeilingLaneX = -8, kCeilingBottom = 1.4f, kCeilingZ0 = 8, kCeilingZ1 = 12;
  static constexpr float kStepLaneX = 5, kStepHeight = 0.25f, kStepZ0 = 5, kStepZ1 = 10;
  static constexpr float kSteepLaneX = 15, kSteepAngle = 60, kShallowLaneX = 25, kShallowAngle = 20;
  static constexpr float kRampZ0 = 5, kRampLength = 10;
  static constexpr float kVolumeLaneX = 35;
  static constexpr float kLadderZ0 = 5, kLadderZ1 = 7, kSeaZ0 = 10, kSeaZ1 = 14;
  static constexpr float kSiteAZ0 = 17, kSiteAZ1 = 20, kSiteBZ0 = 23, kSiteBZ1 = 26;
  static constexpr float kTowerLaneX = 45, kTowerZ0 = 8, kTowerZ1 = 12, kTowerHeight = 14;
  static constexpr float kTowerLadderDepth = 1, kTowerLadderTop = 14.6f;
  static constexpr float kLedgeZ0 = 4, kLedgeZ1 = 8;
  static constexpr float kThresholdLedgeX = 52, kThresholdLedgeHeight = 10;
  static constexpr float kMiddleLedgeX = 58, kMiddleLedgeHeight = 12.7f;
  static constexpr float kHighLedgeX = 64, kHighLedgeHeight = 14.9f;
  static constexpr float kBoundary = 70;

  // Builds the map into `scene` and returns its root.
  static GameObject& Build(Scene& scene);
};

}  // namespace content
