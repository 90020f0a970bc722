// Rays, lines, sphere casts and overlaps on the fixture map, as hitscan, explosions, flashbangs
// and the head-room test use them.
#include <cmath>

#include "PhysicsFixture.hpp"

namespace physics_test {
namespace {

using F = FixtureMap;

TEST_F(PhysicsTest, MuzzleRayMeetsTriggerHitBoxInFrontOfWall) {
  RaycastHit hit;
  // The shot's direction is 100 units long, as the weapon casts it.
  ASSERT_TRUE(Physics::Raycast({F::kShootLaneX, 1.5f, 0}, {0, 0, 100}, hit, 500));
  EXPECT_EQ(hit.collider->tag(), "Body");
  EXPECT_TRUE(hit.collider->isTrigger());
  EXPECT_EQ(hit.gameObject()->name(), "HitBox");
  EXPECT_NEAR(hit.distance, F::kHitBoxZ - 0.3f, 1e-3f);
  EXPECT_NEAR(hit.point.z, F::kHitBoxZ - 0.3f, 1e-3f);
  EXPECT_NEAR(hit.normal.z, -1, 1e-3f);

  // Above the hit box the wall behind it is met; past the range nothing is.
  ASSERT_TRUE(Physics::Raycast({F::kShootLaneX, 3, 0}, {0, 0, 100}, hit, 500));
  EXPECT_EQ(hit.gameObject()->name(), "ShootWall");
  EXPECT_NEAR(hit.distance, F::kShootWallZ, 1e-3f);
  EXPECT_FALSE(Physics::Raycast({F::kShootLaneX, 3, 0}, {0, 0, 100}, hit, F::kShootWallZ - 0.01f));
  EXPECT_EQ(hit.collider, nullptr);
}

TEST_F(PhysicsTest, PenetratingRayPassesThinWallAndStopsAtTheNext) {
  const Vector3 dir(0, 0, 100);
  RaycastHit first;
  ASSERT_TRUE(Physics::Raycast({F::kThinLaneX, 2, 0}, dir, first, 500));
  EXPECT_EQ(first.gameObject()->name(), "ThinWall");
  EXPECT_NEAR(first.point.z, F::kThinWallZ, 1e-3f);

  // The second ray starts 0.1 beyond the surface, inside the 0.2 thick wall.
  RaycastHit second;
  ASSERT_TRUE(Physics::Raycast(first.point + dir * 0.001f, dir, second, 250));
  EXPECT_EQ(second.gameObject()->name(), "BackWall");
  EXPECT_NEAR(second.point.z, F::kBackWallZ, 1e-3f);

  // Metal is reported by its tag; the game decides that it stops bullets.
  RaycastHit metal;
  ASSERT_TRUE(Physics::Raycast({F::kMetalLaneX, 2, 0}, dir, metal, 500));
  EXPECT_TRUE(metal.collider->CompareTag("Metal"));
}

TEST_F(PhysicsTest, DefaultMaskSkipsLayerTwo) {
  GameObject& own = Player("Own", {F::kShootLaneX, 0, 2}, Physics::kIgnoreRaycastLayer);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({F::kShootLaneX, 1.5f, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.gameObject()->name(), "HitBox");
  ASSERT_TRUE(Physics::Raycast({F::kShootLaneX, 1.5f, 0}, {0, 0, 1}, hit, Mathf::Infinity, Physics::kAllLayers));
  EXPECT_EQ(hit.gameObject(), &own);

  ASSERT_TRUE(Physics::SphereCast({F::kShootLaneX, 1.5f, 0}, 0.2f, {0, 0, 1}, hit));
  EXPECT_EQ(hit.gameObject()->name(), "HitBox");

  auto tagged = [](const std::vector<Collider*>& list) {
    int n = 0;
    for (Collider* c : list) n += c->CompareTag("Player");
    return n;
  };
  EXPECT_EQ(tagged(Physics::OverlapSphere({F::kShootLaneX, 1, 2}, 1)), 1);  // every layer by default
  EXPECT_EQ(tagged(Physics::OverlapSphere({F::kShootLaneX, 1, 2}, 1, Physics::kDefaultRaycastLayers)), 0);
}

// Capsules (radius 0.5, centre at the sphere's height) around an explosion: a capsule is in when
// its surface is within the radius, i.e. when its axis is within radius + 0.5.
TEST_F(PhysicsTest, OverlapSpheresReturnExactlyTheTouchingCapsules) {
  const Vector3 centre(0, 1, -35);
  const float distances[] = {3, 6.3f, 6.7f, 12.3f, 12.7f, 15.3f, 15.7f, 29, 30.3f, 30.7f};
  std::vector<GameObject*> players;
  for (int i = 0; i < 10; ++i) {
    float a = static_cast<float>(i) * 36 * Mathf::Deg2Rad;
    Vector3 offset(std::sin(a) * distances[i], 0, std::cos(a) * distances[i]);
    players.push_back(&Player("P" + std::to_string(i), centre + offset - Vector3(0, 1, 0)));
  }
  struct Case {
    float radius;
    std::vector<int> inside;
  };
  const Case cases[] = {{6, {0, 1}}, {12, {0, 1, 2, 3}}, {15, {0, 1, 2, 3, 4, 5}}, {30, {0, 1, 2, 3, 4, 5, 6, 7, 8}}};
  for (const Case& c : cases) {
    std::vector<int> got;
    for (Collider* col : Physics::OverlapSphere(centre, c.radius))
      if (col->CompareTag("Player")) got.push_back(std::stoi(col->gameObject().name().substr(1)));
    EXPECT_EQ(got, c.inside) << "radius " << c.radius;  // in creation order
  }
}

TEST_F(PhysicsTest, LineOfSightBlockedByWallNotByTrigger) {
  struct Case {
    Vector3 from, to;
    bool blocked;
    const char* what;
  };
  const Case cases[] = {
      {{F::kShootLaneX, 3, 0}, {F::kShootLaneX, 3, 12}, true, "ShootWall"},
      {{F::kShootLaneX, 1, 0}, {F::kShootLaneX, 1, 7}, false, "through the hit box"},
      {{F::kVolumeLaneX, 1, 0}, {F::kVolumeLaneX, 1, 30}, false, "through every volume"},
      {{F::kThinLaneX, 2, 0}, {F::kThinLaneX, 2, F::kThinWallZ - 0.01f}, false, "stops short of the wall"},
  };
  for (const Case& c : cases) {
    RaycastHit hit;
    EXPECT_EQ(Physics::Linecast(c.from, c.to, hit), c.blocked) << c.what;
    if (c.blocked) {
      EXPECT_EQ(hit.gameObject()->name(), c.what);
    }
  }
  // A ray along the hit box line does meet the trigger.
  EXPECT_TRUE(Physics::Raycast({F::kShootLaneX, 1, 0}, {0, 0, 1}, 7));
}

TEST_F(PhysicsTest, SphereCastSkipsWhatItStartsInAndMeetsTheCeiling) {
  // Centred on the floor's surface, as the head-room test casts from the feet.
  RaycastHit hit;
  ASSERT_TRUE(Physics::SphereCast({F::kCeilingLaneX, 0, 10}, 0.55f, Vector3::up(), hit, 1.5f));
  EXPECT_EQ(hit.gameObject()->name(), "LowCeiling");
  EXPECT_NEAR(hit.point.y, F::kCeilingBottom, 2e-3f);
  EXPECT_NEAR(hit.normal.y, -1, 1e-3f);
  EXPECT_NEAR(hit.distance, F::kCeilingBottom - 0.55f, 2e-3f);
  EXPECT_FALSE(Physics::SphereCast({F::kCeilingLaneX, 0, 0}, 0.55f, Vector3::up(), hit, 1.5f));
}

TEST_F(PhysicsTest, EqualInputGivesEqualOrderAndTiesGoToTheOlderCollider) {
  GameObject& a = app.CreateObject("TwinA");
  a.transform().SetPosition({0, 1, 30});
  a.AddComponent<BoxCollider>(Vector3(1, 1, 1));
  GameObject& b = app.CreateObject("TwinB");
  b.transform().SetPosition({0, 1, 30});
  b.AddComponent<BoxCollider>(Vector3(1, 1, 1));
  for (int i = 0; i < 3; ++i) {
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 1, 25}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.gameObject(), &a);
    auto list = Physics::OverlapSphere({0, 1, 30}, 0.2f);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(&list[0]->gameObject(), &a);
    EXPECT_EQ(&list[1]->gameObject(), &b);
  }
  // Disabled and moved colliders follow at once.
  a.GetComponent<BoxCollider>()->SetEnabled(false);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 1, 25}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.gameObject(), &b);
  b.transform().SetPosition({0, 1, 40});
  ASSERT_TRUE(Physics::Raycast({0, 1, 25}, {0, 0, 1}, hit));
  EXPECT_NEAR(hit.distance, 14.5f, 1e-3f);
}

TEST_F(PhysicsTest, DegenerateQueriesReportNothing) {
  RaycastHit hit;
  EXPECT_FALSE(Physics::Raycast({0, 1, 0}, Vector3::zero(), hit));
  EXPECT_FALSE(Physics::Raycast({0, 1, 0}, {0, -1, 0}, hit, -1));
  EXPECT_FALSE(Physics::Raycast({0, 1, 0}, {NAN, 0, 0}, hit));
  EXPECT_FALSE(Physics::Linecast({0, 1, 0}, {0, 1, 0}));
  EXPECT_TRUE(Physics::OverlapSphere({0, 1, 0}, -1).empty());
  // An infinite ray still finds the far wall.
  ASSERT_TRUE(Physics::Raycast({0, 1, 0}, {1, 0, 0}, hit));
  EXPECT_EQ(hit.gameObject()->name(), "WallEast");
  EXPECT_NEAR(hit.distance, F::kBoundary, 1e-3f);
}

}  // namespace
}  // namespace physics_test

namespace physics_test {
namespace {

TEST_F(PhysicsTest, RaysMeetEachShapeExactly) {
  auto make = [&](const char* name, Vector3 at) -> GameObject& {
    GameObject& o = app.CreateObject(name);
    o.transform().SetPosition(at);
    return o;
  };
  make("Ball", {0, 3, 30}).AddComponent<SphereCollider>(0.5f);
  // A capsule lying along x: 3 long, radius 0.5, scaled by 2 along its axis.
  GameObject& rod = make("Rod", {10, 3, 30});
  rod.transform().SetLocalScale({2, 1, 1});
  rod.AddComponent<CapsuleCollider>(0.5f, 3.0f, 0);
  struct Case {
    Vector3 origin, dir;
    const char* name;  // null: no hit
    float distance;
    Vector3 normal;
  };
  const float rampSin = std::sin(FixtureMap::kShallowAngle * Mathf::Deg2Rad);
  const float rampCos = std::cos(FixtureMap::kShallowAngle * Mathf::Deg2Rad);
  const Case cases[] = {
      {{0, 3, 25}, {0, 0, 1}, "Ball", 4.5f, {0, 0, -1}},
      {{0, 3, 30}, {0, 0, 1}, nullptr, 0, {}},            // from the ball's centre
      {{10, 3, 25}, {0, 0, 1}, "Rod", 4.5f, {0, 0, -1}},  // its side
      // Its length doubles to 6, so the caps' centres sit at x 7.5 and 12.5.
      {{0, 3, 30.2f}, {1, 0, 0}, "Rod", 7.5f - std::sqrt(0.25f - 0.04f), {}},  // a cap, off-axis
      {{20, 3, 30}, {-1, 0, 0}, "Rod", 7, {1, 0, 0}},                          // the other, on-axis
      // Straight down onto the tilted ramp: the face normal, not the box's axes.
      {{FixtureMap::kShallowLaneX, 5, FixtureMap::kRampZ0 + 4},
       {0, -1, 0},
       "ShallowRamp",
       5 - 4 * rampSin / rampCos,
       {0, rampCos, -rampSin}},
  };
  for (const Case& c : cases) {
    RaycastHit hit;
    bool got = Physics::Raycast(c.origin, c.dir, hit, 50, Physics::kAllLayers);
    if (!c.name) {
      EXPECT_TRUE(!got || hit.gameObject()->name() != "Ball") << "inside the ball";
      continue;
    }
    ASSERT_TRUE(got) << c.name;
    EXPECT_EQ(hit.gameObject()->name(), c.name);
    EXPECT_NEAR(hit.distance, c.distance, 2e-3f) << c.name;
    if (c.normal != Vector3::zero()) {
      EXPECT_NEAR(hit.normal.x, c.normal.x, 1e-3f) << c.name;
      EXPECT_NEAR(hit.normal.y, c.normal.y, 1e-3f) << c.name;
      EXPECT_NEAR(hit.normal.z, c.normal.z, 1e-3f) << c.name;
    }
  }
}

}  // namespace
}  // namespace physics_test
