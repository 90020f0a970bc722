// The capsule character controller driven by the real frame loop, on the fixture map.
#include <cmath>

#include "PhysicsFixture.hpp"

namespace physics_test {
namespace {

using F = FixtureMap;

float Feet(const Walker& w) { return w.transform().position().y; }

TEST_F(PhysicsTest, WalksOnTheFloorAndStaysGrounded) {
  Walker& w = WalkingPlayer("Walker", {0, 0.01f, -20}, {0, 0, 1});
  Run(1);
  Vector3 p = w.transform().position();
  EXPECT_NEAR(p.z, -20 + 6, 0.15f);
  EXPECT_NEAR(p.x, 0, 1e-3f);
  EXPECT_NEAR(p.y, 0, 0.03f);
  auto* cc = w.GetComponent<CharacterController>();
  EXPECT_TRUE(cc->isGrounded());
  EXPECT_GE(w.groundedFrames, 48);
  EXPECT_NEAR(cc->velocity().z, 6, 0.05f);
  EXPECT_FALSE(Any(w.seen & CollisionFlags::Sides));
}

TEST_F(PhysicsTest, StopsAtAWallAndSlidesAlongItAtAnAngle) {
  Walker& straight = WalkingPlayer("Straight", {F::kWallLaneX - 3, 0.01f, 5}, {0, 0, 1});
  Walker& angled = WalkingPlayer("Angled", {F::kWallLaneX - 5, 0.01f, 5}, Vector3(1, 0, 1).normalized());
  Run(1.5f);
  Vector3 s = straight.transform().position();
  EXPECT_NEAR(s.z, F::kWallZ - 0.5f, 0.03f);  // radius off the wall, skin included
  EXPECT_NEAR(s.x, F::kWallLaneX - 3, 1e-3f);
  EXPECT_TRUE(Any(straight.seen & CollisionFlags::Sides));
  EXPECT_TRUE(straight.GetComponent<CharacterController>()->isGrounded());

  Vector3 a = angled.transform().position();
  EXPECT_NEAR(a.z, F::kWallZ - 0.5f, 0.03f);
  // After reaching the wall it keeps the part of its motion along it.
  EXPECT_GT(a.x, F::kWallLaneX - 5 + 4 + 1.5f);
  EXPECT_NEAR(Feet(angled), 0, 0.03f);
}

TEST_F(PhysicsTest, ClimbsTheStep) {
  Walker& w = WalkingPlayer("Walker", {F::kStepLaneX, 0.01f, 2}, {0, 0, 1});
  Run(1);  // z about 8: on the step
  EXPECT_GT(w.transform().position().z, F::kStepZ0 + 1);
  EXPECT_NEAR(Feet(w), F::kStepHeight, 0.03f);
  EXPECT_TRUE(w.GetComponent<CharacterController>()->isGrounded());
  Run(1);  // off its far side, back on the floor
  EXPECT_GT(w.transform().position().z, F::kStepZ1 + 1);
  EXPECT_NEAR(Feet(w), 0, 0.03f);
}

// Kerbs up to the step offset (0.3) are climbed; taller edges, even below the capsule's radius
// where its round bottom could ride up them, are walls.
TEST_F(PhysicsTest, EdgesTallerThanTheStepOffsetAreNotClimbed) {
  struct Case {
    float height;
    bool climbed;
  };
  const Case cases[] = {{0.28f, true}, {0.33f, false}, {0.4f, false}, {0.5f, false}};
  std::vector<Walker*> walkers;
  float x = -60;
  for (const Case& c : cases) {
    GameObject& kerb = app.CreateObject("Kerb");
    kerb.transform().SetPosition({x, c.height / 2, -45});
    kerb.AddComponent<BoxCollider>(Vector3(3, c.height, 4));
    walkers.push_back(&WalkingPlayer("Walker", {x, 0.01f, -50}, {0, 0, 1}));
    x += 5;
  }
  Run(1);  // about 6 units: past the kerb's near face at z -47, not beyond its far one at -43
  for (size_t i = 0; i < walkers.size(); ++i) {
    Vector3 p = walkers[i]->transform().position();
    if (cases[i].climbed) {
      EXPECT_NEAR(p.y, cases[i].height, 0.03f) << cases[i].height;
      EXPECT_GT(p.z, -45) << cases[i].height;
    } else {
      EXPECT_NEAR(p.y, 0, 0.03f) << cases[i].height;
      EXPECT_NEAR(p.z, -47 - 0.5f, 0.05f) << cases[i].height;
    }
  }
}

TEST_F(PhysicsTest, SteepRampIsNotClimbedAndShallowOneIsWalkedUp) {
  Walker& steep = WalkingPlayer("Steep", {F::kSteepLaneX, 0.01f, 2}, {0, 0, 1});
  Walker& shallow = WalkingPlayer("Shallow", {F::kShallowLaneX, 0.01f, 2}, {0, 0, 1});
  Run(2);
  EXPECT_LT(Feet(steep), 0.35f);
  EXPECT_LT(steep.transform().position().z, F::kRampZ0 + 0.5f);

  Vector3 s = shallow.transform().position();
  EXPECT_GT(s.z, F::kRampZ0 + 4);
  // Standing on the slope: the feet's lowest point touches it, a little above the surface below
  // the capsule's axis.
  float surface = (s.z - F::kRampZ0) * std::tan(F::kShallowAngle * Mathf::Deg2Rad);
  float rest = 0.5f / std::cos(F::kShallowAngle * Mathf::Deg2Rad) - 0.5f;
  EXPECT_NEAR(s.y, surface + rest, 0.05f);
  EXPECT_TRUE(shallow.GetComponent<CharacterController>()->isGrounded());
}

TEST_F(PhysicsTest, FallsUnderGravityAndReportsGroundedOnLanding) {
  Walker& w = WalkingPlayer("Faller", {0, 5, -30}, Vector3::zero());
  auto* cc = w.GetComponent<CharacterController>();
  Run(0.5f);  // 5 units at 20 per second squared take about 0.7 s
  EXPECT_FALSE(cc->isGrounded());
  EXPECT_LT(Feet(w), 5 - 2);
  EXPECT_GT(Feet(w), 0.2f);
  EXPECT_LT(cc->velocity().y, -8);
  Run(0.5f);
  EXPECT_TRUE(cc->isGrounded());
  EXPECT_NEAR(Feet(w), 0, 0.03f);
  EXPECT_NEAR(cc->velocity().y, 0, 1.5f);
}

TEST_F(PhysicsTest, JumpingIntoTheLowCeilingReportsAbove) {
  auto& o = Player("Jumper", {F::kCeilingLaneX, 0.01f, 10});
  o.transform().SetPosition({F::kCeilingLaneX, 0.01f, 10});
  auto* cc = o.GetComponent<CharacterController>();
  cc->SetHeight(1);
  cc->SetCenter({0, 0.5f, 0});
  app.Step(0.02f);
  CollisionFlags f = cc->Move({0, 1, 0});
  EXPECT_TRUE(Any(f & CollisionFlags::Above));
  EXPECT_NEAR(o.transform().position().y + 1, F::kCeilingBottom, 0.03f);
}

// The head-room test of the movement code: a sphere cast up from the feet.
bool CanGetUp(const CharacterController& cc) {
  Vector3 from = cc.transform().position();
  float rayDistance = cc.radius() + 2 * 0.5f;  // radius + standing height / 2
  RaycastHit hit;
  if (!Physics::SphereCast(from, cc.radius() + 0.05f, Vector3::up(), hit, rayDistance)) return true;
  return Vector3::Distance(hit.point, from) >= 2.3f;
}

void Crouch(CharacterController& cc, bool down) {
  float h = down ? 1.0f : 2.0f;
  cc.SetHeight(h);
  cc.SetCenter({0, h * 0.5f, 0});
}

TEST_F(PhysicsTest, CrouchesUnderTheLowCeilingAndStandsOnlyAwayFromIt) {
  Walker& standing = WalkingPlayer("Standing", {F::kCeilingLaneX - 1, 0.01f, 4}, {0, 0, 1});
  Walker& w = WalkingPlayer("Croucher", {F::kCeilingLaneX + 1, 0.01f, 4}, {0, 0, 1});
  auto* cc = w.GetComponent<CharacterController>();
  app.Step(0.02f);
  ASSERT_TRUE(CanGetUp(*cc));
  Crouch(*cc, true);
  EXPECT_NEAR(cc->WorldCenter().y - cc->height() / 2, Feet(w), 1e-4f);  // feet stay on the ground
  w.speed = 3;
  Run(2);  // to z about 10, under the ceiling

  // Standing height does not fit under it: the standing player is stopped at its edge.
  EXPECT_NEAR(standing.transform().position().z, F::kCeilingZ0 - 0.5f, 0.05f);
  EXPECT_TRUE(Any(standing.seen & CollisionFlags::Sides));

  EXPECT_GT(w.transform().position().z, F::kCeilingZ0 + 1);
  EXPECT_NEAR(Feet(w), 0, 0.03f);
  EXPECT_FALSE(CanGetUp(*cc));
  Run(2);  // out from under it
  EXPECT_GT(w.transform().position().z, F::kCeilingZ1 + 1);
  ASSERT_TRUE(CanGetUp(*cc));
  Crouch(*cc, false);
  Run(0.2f);
  EXPECT_NEAR(Feet(w), 0, 0.03f);
  EXPECT_NEAR(cc->WorldCenter().y, 1, 0.03f);
  EXPECT_TRUE(cc->isGrounded());
}

// A capsule that fits under a ceiling with less than the step offset to spare is not stopped at
// its edge by the step-up, which would lift its top into the edge.
TEST_F(PhysicsTest, WalksUnderACeilingWithLessHeadRoomThanTheStepOffset) {
  Walker& w = WalkingPlayer("Croucher", {F::kCeilingLaneX, 0.01f, 4}, {0, 0, 1});
  auto* cc = w.GetComponent<CharacterController>();
  const float h = 2 / 1.5f;  // the top clears the ceiling by about 0.05
  cc->SetHeight(h);
  cc->SetCenter({0, h / 2, 0});
  w.speed = 3;
  Run(2.5f);
  EXPECT_GT(w.transform().position().z, F::kCeilingZ0 + 2);
  EXPECT_NEAR(Feet(w), 0, 0.03f);
  EXPECT_TRUE(cc->isGrounded());
}

TEST_F(PhysicsTest, ControllersBlockEachOtherAndIgnoreTheirOwnHitBoxes) {
  Walker& w = WalkingPlayer("Runner", {0, 0.01f, 20}, {0, 0, 1});
  // The runner's own hit box, a trigger child, neither blocks nor raises events for it.
  GameObject& box = app.CreateObject("OwnHitBox");
  box.transform().SetParent(&w.transform(), false);
  box.transform().SetLocalPosition({0, 1, 0.6f});
  box.AddComponent<BoxCollider>(Vector3(0.4f, 0.4f, 0.4f), Vector3::zero(), true);
  Log(w.gameObject());
  Player("Blocker", {0, 0, 25});
  Run(1.5f);
  EXPECT_NEAR(w.transform().position().z, 25 - 1, 0.05f);
  EXPECT_TRUE(lines.empty());
}

}  // namespace
}  // namespace physics_test
