// The own player's movement on the fixture map: falls and their damage, ladders, the low ceiling,
// the open menu, water, sliding and the trigger volumes.
#include <cstdlib>

#include "MovementRig.hpp"
#include "engine/physics/BoxCollider.hpp"

namespace combat_test {
namespace {

// Drives a player around the fixture map by setting input fields and stepping frames, then reads
// back the controller's state, speeds and damage reports. The two rule tests at the top call
// static functions and need no map; the rest spawn a rig, hold the stick or press a button, and
// run until a condition holds or a time limit passes. Order matters throughout: input is set, at
// least one frame runs, and only then is the result read, because presses are used up and landings
// noticed during a frame. The movement states checked are 0 on foot, 1 slow walk, 2 crouched, 3
// airborne and 4 on a ladder.
TEST(FPSControllerRules, FallDamageIsThreePerWholeUnitAsARawFallReport) {
  struct Case {
    float distance;
    int damage;
  };
  // The fraction is dropped before multiplying: 14.9 counts as 14 units and gives 42, where 14.9 *
  // 3 cut afterwards would give 44. 14.999 and 15 sit on either side of a step, so rounding to the
  // nearest unit would fail here.
  for (Case c : {Case{10.0001f, 30}, Case{12.7f, 36}, Case{14.9f, 42}, Case{14.999f, 42}, Case{15, 45}}) {
    std::array<int, 3> values = FPSController::FallDamage(c.distance);
    // The damage travels negated in the first element; the other two are the same for every
    // distance.
    EXPECT_EQ(values, (std::array<int, 3>{-c.damage, -35, -1})) << c.distance;
  }
}

TEST(FPSControllerRules, WalkingSpeedFollowsTheActiveWeapon) {
  EXPECT_FLOAT_EQ(FPSController::WeaponWalkSpeed(4), 7.1f);  // knife
  EXPECT_FLOAT_EQ(FPSController::WeaponWalkSpeed(9), 6);     // light machine gun
  // The weapons without a speed of their own share the default, which the crouch and water tests
  // below expect back once their slower walk ends.
  for (int other : {0, 1, 2, 3, 5, 6, 7, 8, 10, 11}) EXPECT_FLOAT_EQ(FPSController::WeaponWalkSpeed(other), 6.75f);
}

// Walking off the far edge of each ledge onto the floor.
TEST_F(MovementTest, FallsHurtOnlyBeyondTheThresholdAtThreePerWholeUnit) {
  struct Case {
    float x, height;
    int damage;  // 0: none
  };
  // The expected damage fixes the whole units of the measured fall: 36 / 3 = 12 and 42 / 3 = 14.
  // Changing a ledge's height in the fixture map means changing its damage here.
  const Case cases[] = {{F::kThresholdLedgeX, F::kThresholdLedgeHeight, 0},
                        {F::kMiddleLedgeX, F::kMiddleLedgeHeight, 36},
                        {F::kHighLedgeX, F::kHighLedgeHeight, 42}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    // The log outlives a case while the rig does not, so without this the second hurtful fall
    // would find two "Ouch!" lines.
    app.log.Clear();
    Rig& r = Spawn({c.x, c.height + 0.05f, F::kLedgeZ1 - 1.5f});
    // He must stand on the ledge first. While he is still dropping the last 0.05 units onto it,
    // the wait for leaving the ground below would be met at once, before he had walked anywhere.
    ASSERT_TRUE(RunUntil(1, [&] { return r.fps->isGrounded; }));
    gs->input.moveDirection = {0, 1};
    ASSERT_TRUE(RunUntil(2, [&] { return !r.fps->isGrounded; }));
    gs->input.moveDirection = {0, 0};
    // Being grounded is not enough, since the ledge is ground too; the height makes sure it is the
    // floor he landed on.
    ASSERT_TRUE(RunUntil(3, [&] { return r.fps->isGrounded && r.feet().y < 0.1f; }));
    app.Step(kFrame);  // the landing is noticed on the first grounded frame

    std::vector<std::string> ouch = LogWith("Ouch! Fell ");
    if (c.damage == 0) {
      EXPECT_TRUE(r.damage.empty());
      EXPECT_TRUE(ouch.empty());
      EXPECT_NEAR(r.fps->fallSlowDown, 1, 0.01f);
    } else {
      // Exactly one report per fall: the frames he spends on the ground afterwards must not report
      // it again.
      ASSERT_EQ(r.damage.size(), 1u);
      EXPECT_EQ(r.damage[0], (std::array<int, 3>{-c.damage, -35, -1}));
      ASSERT_EQ(ouch.size(), 1u);
      // "Ouch! Fell 12.505957 units!": measured from the first airborne frame, a little below the
      // ledge's top.
      const std::string& line = ouch[0];
      ASSERT_EQ(line.substr(line.size() - 7), " units!");
      // Skips the 11 characters of "Ouch! Fell "; strtof then stops by itself at the space before
      // "units!".
      float fell = std::strtof(line.c_str() + 11, nullptr);
      EXPECT_LE(fell, c.height);
      // The start of the fall is sampled once he is already airborne, so up to 0.3 units may be
      // lost. That loss must not cross a whole unit, or the damage above would drop by 3.
      EXPECT_GT(fell, c.height - 0.3f);
      EXPECT_LT(r.fps->fallSlowDown, 0.5f);
      EXPECT_GT(r.fps->firstPersonViewRotation.z, 6);
      Run(1);  // the slow-down and the tilt wear off
      EXPECT_NEAR(r.fps->fallSlowDown, 1, 0.01f);
      EXPECT_NEAR(r.fps->firstPersonViewRotation.z, 0, 0.05f);
    }
    Destroy(r.body);
    app.Step(kFrame);
  }
}

TEST_F(MovementTest, JumpTracksTheFallFromTheTakeOffAndLandsUnhurt) {
  Rig& r = Spawn({0, 0.05f, -20});
  // Spawned 0.05 above the floor, he needs a moment to settle, so that the jump starts from the
  // ground.
  Run(0.2f);
  gs->input.mobileJumping = true;
  float top = 0;
  bool sawAirborne = false;
  app.Step(kFrame);
  EXPECT_FALSE(gs->input.mobileJumping);  // the press is used up
  // The condition doubles as a probe: it records the highest point and the airborne state while it
  // waits for the landing, as neither can be read afterwards.
  ASSERT_TRUE(RunUntil(2, [&] {
    top = std::max(top, r.feet().y);
    sawAirborne |= r.fps->movementState == 3;
    return r.fps->isGrounded;
  }));
  EXPECT_TRUE(sawAirborne);
  // With a jump speed of 8 and a gravity of 20 this is 64 / 40 = 1.6 units; the tolerance covers
  // the frame-sized steps of the simulation.
  EXPECT_NEAR(top, 8.0f * 8.0f / (2 * 20), 0.15f);  // jumpSpeed^2 / (2 gravity)
  // A landing is noticed one frame late, so a wrong damage report would show up only after this
  // step.
  app.Step(kFrame);
  EXPECT_TRUE(r.damage.empty());
  EXPECT_EQ(r.fps->movementState, 0);
}

TEST_F(MovementTest, ClimbingTheTowerLadderToItsTopNeverHurts) {
  Rig& r = Spawn({F::kTowerLaneX, 0.05f, F::kTowerZ0 - 3});
  gs->input.moveDirection = {0, 1};
  bool climbed = false;
  // He starts out grounded, so the wait also asks for a position beyond the tower's front edge,
  // which he reaches only by way of the top.
  ASSERT_TRUE(RunUntil(8, [&] {
    climbed |= r.fps->movementState == 4;
    return r.fps->isGrounded && r.feet().z > F::kTowerZ0 + 1;
  }));
  EXPECT_TRUE(climbed);
  EXPECT_NEAR(r.feet().y, F::kTowerHeight, 0.05f);
  EXPECT_EQ(r.fps->currentLadder, nullptr);
  // Keeps him walking on the top for a while, so that damage reported late, after the ladder has
  // let go, would still be caught.
  Run(0.5f);
  EXPECT_TRUE(r.damage.empty());
  EXPECT_TRUE(LogWith("Ouch!").empty());
}

TEST_F(MovementTest, LookingDownClimbsDownAndFacingAwayLetsGo) {
  Rig& r = Spawn({F::kTowerLaneX, 0.05f, F::kTowerZ0 - 1});
  gs->input.moveDirection = {0, 1};
  // High enough that half a second of climbing down neither reaches the floor nor ends the climb.
  ASSERT_TRUE(RunUntil(3, [&] { return r.feet().y > 6; }));
  ASSERT_NE(r.fps->currentLadder, nullptr);

  // Pitch the camera down past the threshold: pushing forward now climbs down.
  r.pitch->rotationY = -45;
  float before = r.feet().y;
  Run(0.5f);
  // The stick is still pushed forward, so the pitch alone has reversed the climb, at better than 3
  // units a second.
  EXPECT_LT(r.feet().y, before - 1.5f);
  EXPECT_EQ(r.fps->movementState, 4);

  // Turning round lets go of the ladder, and the climber falls from where he let go.
  r.pitch->rotationY = 0;
  // The stick is released before the turn, so that letting go of the ladder comes from the facing
  // and not from walking away.
  gs->input.moveDirection = {0, 0};
  r.yaw->rotationX = 180;
  Run(0.1f);
  EXPECT_EQ(r.fps->currentLadder, nullptr);
  ASSERT_TRUE(RunUntil(3, [&] { return r.fps->isGrounded; }));
  EXPECT_NEAR(r.feet().y, 0, 0.05f);
}

TEST_F(MovementTest, TheJumpKeyPushesOffTheLadder) {
  Rig& r = Spawn({F::kTowerLaneX, 0.05f, F::kTowerZ0 - 1});
  gs->input.moveDirection = {0, 1};
  ASSERT_TRUE(RunUntil(3, [&] { return r.feet().y > 3; }));
  // With the stick at rest, the backward speed checked below can come only from the push-off.
  gs->input.moveDirection = {0, 0};
  // The real key is used here instead of the mobile button. It is held for one frame and released,
  // so the jump is not asked for again.
  app.input.FeedKey(KeyCode::Space, true);
  app.Step(kFrame);
  app.input.FeedKey(KeyCode::Space, false);
  EXPECT_EQ(r.fps->currentLadder, nullptr);
  EXPECT_GT(r.fps->moveDirection.y, 0);
  EXPECT_LT(r.fps->moveDirection.z, -3);  // away from the tower
  ASSERT_TRUE(RunUntil(3, [&] { return r.fps->isGrounded; }));
  EXPECT_LT(r.feet().z, F::kTowerZ0 - 2);
}

TEST_F(MovementTest, UnderTheLowCeilingThePlayerStaysCrouched) {
  Rig& r = Spawn({F::kCeilingLaneX, 0.05f, F::kCeilingZ0 - 4});
  // Read before the crouch, as the heights below are compared with it: crouched is standing / 1.5,
  // about two thirds.
  const float standing = r.cc->height();
  gs->input.mobileCrounch = true;
  Run(0.5f);
  // The button is a one-shot request that the controller clears; were it left set, he would toggle
  // again on a later frame.
  EXPECT_FALSE(gs->input.mobileCrounch);
  ASSERT_TRUE(r.fps->isCrouching);
  EXPECT_EQ(r.fps->movementState, 2);
  EXPECT_FLOAT_EQ(r.fps->walkSpeed, 3);
  EXPECT_NEAR(r.cc->height(), standing / 1.5f, 1e-4f);
  EXPECT_NEAR(r.view->localPosition().y, kEyeHeight / 1.5f, 0.02f);

  gs->input.moveDirection = {0, 1};
  ASSERT_TRUE(RunUntil(4, [&] { return r.feet().z > (F::kCeilingZ0 + F::kCeilingZ1) / 2; }));
  gs->input.moveDirection = {0, 0};
  Run(0.3f);
  // A precondition for the refusals below: if he had room to stand here, they would prove nothing.
  ASSERT_FALSE(r.fps->CanGetUp());

  // Neither the crouch button nor a jump stands him up here.
  gs->input.mobileCrounch = true;
  Run(0.1f);
  gs->input.mobileJumping = true;
  Run(0.5f);
  EXPECT_TRUE(r.fps->isCrouching);
  EXPECT_NEAR(r.cc->height(), standing / 1.5f, 1e-4f);
  EXPECT_NEAR(r.feet().y, 0, 0.05f);
  // The refused jump is used up as well, so it does not wait to go off when he comes out.
  EXPECT_FALSE(gs->input.mobileJumping);

  // Out from under it, the crouch button stands him up.
  gs->input.moveDirection = {0, 1};
  ASSERT_TRUE(RunUntil(4, [&] { return r.feet().z > F::kCeilingZ1 + 1.5f; }));
  gs->input.moveDirection = {0, 0};
  // The mirror of the check under the ceiling: there is room now, yet he stays crouched until the
  // button is pressed again.
  ASSERT_TRUE(r.fps->CanGetUp());
  gs->input.mobileCrounch = true;
  Run(0.6f);
  EXPECT_FALSE(r.fps->isCrouching);
  EXPECT_EQ(r.fps->movementState, 0);
  EXPECT_FLOAT_EQ(r.fps->walkSpeed, 6.75f);
  EXPECT_NEAR(r.cc->height(), standing, 1e-4f);
  EXPECT_NEAR(r.view->localPosition().y, kEyeHeight, 0.02f);
}

TEST_F(MovementTest, AnOpenMenuMakesThePlayerCoastToAStopAndIgnoresLookAndButtons) {
  Rig& r = Spawn({0, 0.05f, -30});
  gs->input.moveDirection = {0, 1};
  Run(0.5f);
  const float walking = r.cc->velocity().z;
  ASSERT_NEAR(walking, r.fps->walkSpeed, 0.3f);
  // Both rotations are kept to be compared exactly afterwards: the body carries the yaw and the
  // camera the pitch, and the look input below pushes on both.
  const Quaternion facing = r.body->transform().rotation();
  const Quaternion pitch = r.camera->localRotation();

  gs->menuOpened = true;
  gs->input.lookDirection = {20, 20};
  gs->input.mobileCrounch = true;
  gs->input.mobileJumping = true;
  // One frame separates coasting from stopping dead: the speed must have dropped, but not below
  // half.
  app.Step(kFrame);
  const float coasting = r.cc->velocity().z;
  EXPECT_GT(coasting, walking * 0.5f);  // no sudden stop
  EXPECT_LT(coasting, walking);
  Run(1);
  EXPECT_NEAR(r.cc->velocity().magnitude(), 0, 0.05f);
  EXPECT_TRUE(r.fps->isGrounded);  // gravity still holds him down
  EXPECT_FALSE(r.fps->isCrouching);
  EXPECT_NEAR(r.feet().y, 0, 0.05f);
  EXPECT_TRUE(r.body->transform().rotation() == facing);
  EXPECT_TRUE(r.camera->localRotation() == pitch);

  gs->menuOpened = false;
  // Cleared before the menu closes, or the look input would turn him and his speed along z would
  // no longer be his walking speed.
  gs->input.lookDirection = {0, 0};
  Run(0.5f);
  EXPECT_NEAR(r.cc->velocity().z, r.fps->walkSpeed, 0.3f);  // the stick still held forward
}

TEST_F(MovementTest, WithTheMenuOpenOnALadderTheClimberStopsToo) {
  Rig& r = Spawn({F::kTowerLaneX, 0.05f, F::kTowerZ0 - 1});
  gs->input.moveDirection = {0, 1};
  ASSERT_TRUE(RunUntil(3, [&] { return r.feet().y > 4; }));
  gs->menuOpened = true;
  // Lets the climb coast out first; the height taken after it must then hold for another half
  // second with the stick still pushed forward.
  Run(0.5f);
  const float held = r.feet().y;
  Run(0.5f);
  EXPECT_NEAR(r.feet().y, held, 0.01f);
  EXPECT_LT(held, 7.5f);
  EXPECT_NE(r.fps->currentLadder, nullptr);
  EXPECT_EQ(r.fps->movementState, 4);
  gs->menuOpened = false;
  Run(0.5f);
  EXPECT_GT(r.feet().y, held + 2);
}

TEST_F(MovementTest, ADeadOwnerCoastsToAStopAndIgnoresTheStick) {
  Rig& r = Spawn({0, 0.05f, -30});
  gs->input.moveDirection = {0, 1};
  Run(0.5f);
  r.pn->playerKilled = true;
  app.Step(kFrame);
  const float first = r.cc->velocity().z;
  EXPECT_GT(first, 5);  // no sudden stop
  // The dead player gets four seconds to come to rest, against one for the open menu.
  Run(4);
  const Vector3 v = r.cc->velocity();
  // Only the horizontal speed is tested; the height check below covers the vertical.
  EXPECT_LT(Vector3(v.x, 0, v.z).magnitude(), 0.05f);
  EXPECT_NEAR(r.feet().y, 0, 0.05f);  // still held on the floor
}

TEST_F(MovementTest, SmallStickDeflectionsAreTheSlowWalkWhenTheRunSpeedIsBelowTheWalk) {
  Rig& r = Spawn({0, 0.05f, -30});
  struct Case {
    float runSpeed, stick;
    int state;
  };
  // With a run speed of 11 a light push is the ordinary walk; with 4, below the walking speed, the
  // same push becomes state 1, while a full push stays in state 0. All three run on one rig, so
  // the slow walk must also switch off again.
  for (Case c : {Case{11, 0.3f, 0}, Case{4, 0.3f, 1}, Case{4, 1, 0}}) {
    r.fps->runSpeed = c.runSpeed;
    gs->input.moveDirection = {0, c.stick};
    Run(0.3f);
    EXPECT_EQ(r.fps->movementState, c.state) << c.runSpeed << " " << c.stick;
    EXPECT_EQ(r.fps->isSprintingSlowly, c.state == 1);
    EXPECT_TRUE(r.fps->isMoving);
  }
  gs->input.moveDirection = {0, 0};
  Run(1);
  EXPECT_FALSE(r.fps->isMoving);
}

TEST_F(MovementTest, AirControlSteersOnlyWhenSwitchedOn) {
  for (bool airControl : {false, true}) {
    SCOPED_TRACE(airControl);
    Rig& r = Spawn({airControl ? 10.0f : -10.0f, 0.05f, -30});
    r.fps->airControl = airControl;
    Run(0.2f);
    gs->input.mobileJumping = true;
    // The jump is taken with the stick at rest. Pushed a frame earlier, it would give him sideways
    // speed on the ground, and he would carry that into the air without any air control.
    app.Step(kFrame);
    gs->input.moveDirection = {1, 0};
    // A jump lasts about 2 * 8 / 20 = 0.8 seconds, so he is still in the air after 0.3.
    Run(0.3f);
    ASSERT_FALSE(r.fps->isGrounded);
    EXPECT_EQ(r.fps->movementState, 3);
    if (airControl)
      EXPECT_GT(r.cc->velocity().x, 5);
    else
      EXPECT_NEAR(r.cc->velocity().x, 0, 1e-3f);
    gs->input.moveDirection = {0, 0};
    ASSERT_TRUE(RunUntil(2, [&] { return r.fps->isGrounded; }));
    Destroy(r.body);
    app.Step(kFrame);
  }
}

TEST_F(MovementTest, InBombRoundsTheStickWaitsForTheRoundStart) {
  gs->currentGameMode = "NORMAL";
  gs->MoveOn = false;
  Rig& r = Spawn({0, 0.05f, -30});
  gs->input.moveDirection = {0, 1};
  Run(0.5f);
  // The stick has been held forward for half a second, yet he has not moved; setting MoveOn is the
  // one change before he walks off.
  EXPECT_NEAR(r.feet().z, -30, 0.01f);
  gs->MoveOn = true;
  Run(0.5f);
  EXPECT_GT(r.feet().z, -28);
}

TEST_F(MovementTest, WaterSlowsTheWalkAndSoftensGravity) {
  Rig& r = Spawn({F::kVolumeLaneX, 0.05f, F::kSeaZ0 - 1.5f});
  gs->input.moveDirection = {0, 1};
  ASSERT_TRUE(RunUntil(2, [&] { return r.feet().z > F::kSeaZ0 + 1; }));
  Run(0.2f);
  EXPECT_FLOAT_EQ(r.fps->walkSpeed, 3);
  EXPECT_FLOAT_EQ(r.fps->gravity, 4.5f);
  EXPECT_FLOAT_EQ(r.fps->jumpSpeed, 5);
  EXPECT_NEAR(r.cc->velocity().z, 3, 0.1f);

  // A jump in water rises higher and more slowly: 5^2 / (2 * 4.5).
  gs->input.moveDirection = {0, 0};
  // Lets him come to rest, so that he jumps straight up and stays in the water.
  Run(0.3f);
  gs->input.mobileJumping = true;
  float top = 0;
  app.Step(kFrame);
  // The flight takes about 2 * 5 / 4.5 = 2.2 seconds, hence a longer limit than the two seconds of
  // the dry jump.
  ASSERT_TRUE(RunUntil(4, [&] {
    top = std::max(top, r.feet().y);
    return r.fps->isGrounded;
  }));
  EXPECT_NEAR(top, 25 / 9.0f, 0.15f);

  gs->input.moveDirection = {0, 1};
  ASSERT_TRUE(RunUntil(4, [&] { return r.feet().z > F::kSeaZ1 + 1; }));
  Run(0.2f);
  // Leaving the water must restore all three values, not just the walking speed.
  EXPECT_FLOAT_EQ(r.fps->gravity, 20);
  EXPECT_FLOAT_EQ(r.fps->jumpSpeed, 8);
  EXPECT_FLOAT_EQ(r.fps->walkSpeed, 6.75f);
  EXPECT_NEAR(r.cc->velocity().z, 6.75f, 0.2f);
}

TEST_F(MovementTest, SteepGroundSlidesThePlayerDownAndShallowGroundHoldsHim) {
  const float z = F::kRampZ0 + 3;
  // The ramp's height 3 units in from its foot, 3 * tan(angle); at 45 degrees it would be 3. Both
  // players are dropped from just above it.
  const float steepSurface = 3 * std::tan(F::kSteepAngle * Mathf::Deg2Rad);
  const float shallowSurface = 3 * std::tan(F::kShallowAngle * Mathf::Deg2Rad);
  Rig& steep = Spawn({F::kSteepLaneX, steepSurface + 0.6f, z});
  Rig& shallow = Spawn({F::kShallowLaneX, shallowSurface + 0.3f, z});
  bool slid = false;
  Run(0.5f);
  // Taken once he has settled; at the end of the test he must still stand here, after all the time
  // the other one needed to slide down and stop.
  const Vector3 rest = shallow.feet();
  // The sliding flag is off again by the end of the test, so it is caught while he is on his way
  // down.
  ASSERT_TRUE(RunUntil(4, [&] {
    slid |= steep.fps->sliding;
    return steep.feet().y < 0.1f;
  }));
  EXPECT_TRUE(slid);
  EXPECT_LT(steep.feet().z, F::kRampZ0);
  EXPECT_GT(steep.fps->slidingSpeedTmp, 0);
  EXPECT_TRUE(steep.damage.empty());

  // Off the ramp the slide's momentum runs out.
  Run(3);
  EXPECT_NEAR(steep.cc->velocity().magnitude(), 0, 0.1f);
  EXPECT_FALSE(steep.fps->sliding);

  EXPECT_FALSE(shallow.fps->sliding);
  EXPECT_NEAR(shallow.fps->slopeAngle, F::kShallowAngle, 0.5f);
  EXPECT_LT(Vector3::Distance(shallow.feet(), rest), 0.05f);
}

TEST_F(MovementTest, BombSiteVolumesSetTheSiteFlag) {
  Rig& r = Spawn({F::kVolumeLaneX, 0.05f, F::kSiteAZ0 - 1.5f});
  gs->input.moveDirection = {0, 1};
  // The flag has to go on, off and on again in that order; the wait in the middle shows that
  // leaving site A clears it before site B sets it.
  ASSERT_TRUE(RunUntil(2, [&] { return r.fps->C4tg; }));
  ASSERT_TRUE(RunUntil(2, [&] { return !r.fps->C4tg; }));
  EXPECT_GT(r.feet().z, F::kSiteAZ1);
  ASSERT_TRUE(RunUntil(3, [&] { return r.fps->C4tg; }));
  EXPECT_GT(r.feet().z, F::kSiteBZ0 - 1);
}

// A player who appears inside the planted bomb's volume or the dropped bomb's box.
TEST_F(MovementTest, BombVolumesCountOnlyForTheRightPlayers) {
  // The carrier is known by name, which is why the third case differs from the second in nothing
  // else.
  gs->C4Who = "Carrier";
  struct Case {
    const char* name;
    int team;
    bool dead;
    bool defuses;  // in "C4"
    bool picksUp;  // in "C4Box"
  };
  // A living defender can defuse, and a living attacker can pick the bomb up unless he is its
  // carrier. The dead attacker gets neither.
  const Case cases[] = {{"Defender", 1, false, true, false},
                        {"Attacker", 2, false, false, true},
                        {"Carrier", 2, false, false, false},
                        {"Fallen", 2, true, false, false}};
  float x = -60;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Takes x from the loop, so each case has its own lane, 6 units from the last, and its players
    // do not touch another case's volumes.
    auto volume = [&](const char* name, const char* tag, float z) -> GameObject& {
      GameObject& v = app.CreateObject(name);
      v.SetTag(tag);
      v.transform().SetPosition({x, 1, z});
      v.AddComponent<BoxCollider>(Vector3(2, 2, 2), Vector3::zero(), true);
      return v;
    };
    GameObject& bomb = volume("C4n(Clone)", "C4", -40);
    volume("C4Box(Clone)", "C4Box", -30);
    auto as = [&](Rig& r) {
      r.pn->MeName = c.name;
      r.pn->playerTeam = wire::ToTeam(c.team);
      r.pn->playerKilled = c.dead;
    };
    Rig& atBomb = Spawn({x, 0.05f, -40}, 0, as);
    Rig& atBox = Spawn({x, 0.05f, -30}, 0, as);
    Run(0.1f);
    EXPECT_EQ(atBomb.fps->Diffusetg, c.defuses);
    EXPECT_EQ(atBox.fps->C4XTG, c.picksUp);
    // Picking the bomb up also removes the box from the world; for the others it must still be
    // there.
    EXPECT_EQ(app.Find("C4Box(Clone)") == nullptr, c.picksUp);
    Destroy(&bomb);
    Run(0.1f);
    EXPECT_FALSE(atBomb.fps->Diffusetg);  // its exit came with it
    // The box is looked up again because a pick-up has already removed it, hence the null test.
    // One left behind would be found by name in the next case.
    for (GameObject* o : {atBomb.body, atBox.body, app.Find("C4Box(Clone)")})
      if (o) Destroy(o);
    app.Step(kFrame);
    x += 6;
  }
}

}  // namespace
}  // namespace combat_test
