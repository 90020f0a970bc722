/*
 * Builds a floor, its boundary walls and the lanes' pieces under one root object, all between the
 * app's BeginBuild and EndBuild. Box makes nearly every piece from a centre and a full size, so
 * Build turns the near faces, undersides and heights held in the constants into centres. Ramp does
 * the same for a tilted slab before handing it to Box. The pieces get colliders here but no
 * visible shapes.
 */
#include "content/FixtureMap.hpp"

#include <cmath>

#include "combat/LadderScript.hpp"
#include "engine/App.hpp"
#include "engine/physics/BoxCollider.hpp"

namespace content {

using namespace engine;

namespace {

// The collider sits centred on the object's own origin, so a piece's local position is its middle.
// A null tag leaves the new object's tag alone.
GameObject& Box(Scene& scene, Transform& root, const char* name, Vector3 centre, Vector3 size,
                const char* tag = nullptr, bool trigger = false, Quaternion rotation = Quaternion::identity()) {
  GameObject& o = scene.CreateObject(name);
  o.transform().SetParent(&root, false);
  o.transform().SetLocalPosition(centre);
  o.transform().SetLocalRotation(rotation);
  if (tag) o.SetTag(tag);
  o.AddComponent<BoxCollider>(size, Vector3::zero(), trigger);
  return o;
}

// A slab rising along +z at `degrees`, its top surface meeting the floor at (x, 0, z0).
void Ramp(Scene& scene, Transform& root, const char* name, float x, float z0, float degrees, float length) {
  constexpr float kThickness = 0.5f, kWidth = 4;
  Quaternion q = Quaternion::Euler(-degrees, 0, 0);
  Vector3 up = q * Vector3::up(), forward = q * Vector3::forward();
  // Starts at the top surface's near edge, then goes half the thickness down the slab's normal and
  // half the length up the slope. For 60 degrees, x 15, z0 5 and length 10 the centre is about
  // (15, 4.21, 7.72).
  Vector3 centre = Vector3(x, 0, z0) - up * (kThickness / 2) + forward * (length / 2);
  Box(scene, root, name, centre, {kWidth, kThickness, length}, nullptr, false, q);
}

}  // namespace

GameObject& FixtureMap::Build(Scene& scene) {
  App& app = scene.app();
  app.BeginBuild();
  GameObject& rootObject = scene.CreateObject("FixtureMap");
  Transform& root = rootObject.transform();
  const float b = kBoundary;

  Box(scene, root, "Floor", {0, -0.5f, 0}, {2 * b, 1, 2 * b});
  // The extra 2 of width closes the corners: with a boundary of 70 this wall spans x -71 to 71,
  // level with the side walls' outer faces.
  Box(scene, root, "WallNorth", {0, 5, b + 0.5f}, {2 * b + 2, 10, 1});
  Box(scene, root, "WallSouth", {0, 5, -b - 0.5f}, {2 * b + 2, 10, 1});
  Box(scene, root, "WallEast", {b + 0.5f, 5, 0}, {1, 10, 2 * b});
  Box(scene, root, "WallWest", {-b - 0.5f, 5, 0}, {1, 10, 2 * b});

  Box(scene, root, "MetalWall", {kMetalLaneX, 2, kMetalWallZ + 0.25f}, {4, 4, 0.5f}, "Metal");
  Box(scene, root, "ThinWall", {kThinLaneX, 2, kThinWallZ + kThinWallThickness / 2}, {4, 4, kThinWallThickness});
  Box(scene, root, "BackWall", {kThinLaneX, 2, kBackWallZ + 0.5f}, {4, 4, 1});
  // Unlike the walls' constants, kHitBoxZ is the middle of the piece, so no half depth is added.
  Box(scene, root, "HitBox", {kShootLaneX, 0.9f, kHitBoxZ}, {0.6f, 1.8f, 0.6f}, "Body", true);
  Box(scene, root, "ShootWall", {kShootLaneX, 2, kShootWallZ + 0.5f}, {4, 4, 1});

  Box(scene, root, "Wall", {kWallLaneX, 2, kWallZ + 0.5f}, {2 * kWallHalfWidth, 4, 1});
  Box(scene, root, "LowCeiling", {kCeilingLaneX, kCeilingBottom + 0.25f, (kCeilingZ0 + kCeilingZ1) / 2},
      {4, 0.5f, kCeilingZ1 - kCeilingZ0});
  Box(scene, root, "Step", {kStepLaneX, kStepHeight / 2, (kStepZ0 + kStepZ1) / 2}, {4, kStepHeight, kStepZ1 - kStepZ0});
  Ramp(scene, root, "SteepRamp", kSteepLaneX, kRampZ0, kSteepAngle, kRampLength);
  Ramp(scene, root, "ShallowRamp", kShallowLaneX, kRampZ0, kShallowAngle, kRampLength);

  auto volume = [&](const char* name, const char* tag, float z0, float z1) -> GameObject& {
    return Box(scene, root, name, {kVolumeLaneX, 1.5f, (z0 + z1) / 2}, {4, 3, z1 - z0}, tag, true);
  };
  volume("Ladder", "Ladder", kLadderZ0, kLadderZ1).AddComponent<LadderScript>();
  volume("Sea", "Sea", kSeaZ0, kSeaZ1);
  volume("SiteA", "A", kSiteAZ0, kSiteAZ1);
  volume("SiteB", "B", kSiteBZ0, kSiteBZ1);

  // A ladder up a tower taller than a harmless fall, so that climbing to its top shows that a
  // climb never ends in fall damage.
  Box(scene, root, "LadderTower", {kTowerLaneX, kTowerHeight / 2, (kTowerZ0 + kTowerZ1) / 2},
      {4, kTowerHeight, kTowerZ1 - kTowerZ0});
  GameObject& ladder = scene.CreateObject("TowerLadder");
  ladder.transform().SetParent(&root, false);
  // Not made with Box, because the origin must lie at the foot of the tower's face; the collider
  // is offset instead, by (0, 7.3, -0.5), to stand in front of that face.
  ladder.transform().SetLocalPosition({kTowerLaneX, 0, kTowerZ0});
  ladder.SetTag("Ladder");
  ladder.AddComponent<BoxCollider>(Vector3(2, kTowerLadderTop, kTowerLadderDepth),
                                   Vector3(0, kTowerLadderTop / 2, -kTowerLadderDepth / 2), true);
  ladder.AddComponent<LadderScript>();

  // Ledges whose far edge drops onto the floor from known heights.
  auto ledge = [&](const char* name, float x, float height) {
    Box(scene, root, name, {x, height / 2, (kLedgeZ0 + kLedgeZ1) / 2}, {4, height, kLedgeZ1 - kLedgeZ0});
  };
  ledge("Ledge10", kThresholdLedgeX, kThresholdLedgeHeight);
  ledge("Ledge12.7", kMiddleLedgeX, kMiddleLedgeHeight);
  ledge("Ledge14.9", kHighLedgeX, kHighLedgeHeight);
  app.EndBuild();
  return rootObject;
}

}  // namespace content
