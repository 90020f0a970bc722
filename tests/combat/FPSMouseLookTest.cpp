// The look controller: the body's yaw and the camera's pitch from the look input, scaled by the
// sensitivity setting and the zoom; the spectator camera's flight to its target and its orbit; the
// recoil kick and the recovery of the view kick.
#include "MovementRig.hpp"

namespace combat_test {
namespace {

TEST(FPSMouseLookRules, ClampAngleTakesOneTurnOffThenClamps) {
  struct Case {
    float angle, min, max, result;
  };
  const Case cases[] = {{-370, -360, 360, -10},  {370, -360, 360, 10}, {720, -360, 360, 360},
                        {-360, -360, 360, -360}, {70, -60, 60, 60},    {-90, -60, 60, -60},
                        {30, -60, 60, 30},       {400, -60, 60, 40},   {-400, -60, 60, -40}};
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(FPSMouseLook::ClampAngle(c.angle, c.min, c.max), c.result) << c.angle << " " << c.min;
}

TEST_F(MovementTest, PitchStopsAtSixtyDegreesAndYawTurnsFreely) {
  Rig& r = Spawn({0, 0.05f, -30});
  gs->input.lookDirection = {0, 10};
  Run(0.5f);
  EXPECT_FLOAT_EQ(r.pitch->rotationY, 60);
  EXPECT_NEAR(r.camera->forward().y, std::sin(60 * Mathf::Deg2Rad), 1e-4f);  // looking up
  gs->input.lookDirection = {0, -10};
  Run(1);
  EXPECT_FLOAT_EQ(r.pitch->rotationY, -60);
  EXPECT_NEAR(r.camera->forward().y, -std::sin(60 * Mathf::Deg2Rad), 1e-4f);
  EXPECT_FLOAT_EQ(r.yaw->rotationY, 0);  // each instance keeps to its own axis

  // 20 a frame at sensitivity 1.7: 34 degrees a frame, past a whole turn and round again.
  gs->input.lookDirection = {20, 0};
  for (int frame = 1; frame <= 15; ++frame) {
    app.Step(kFrame);
    float yaw = r.yaw->rotationX;
    ASSERT_LE(std::fabs(yaw), 360);
    Vector3 f = r.body->transform().forward();
    EXPECT_NEAR(f.x, std::sin(yaw * Mathf::Deg2Rad), 1e-4f);
    EXPECT_NEAR(f.z, std::cos(yaw * Mathf::Deg2Rad), 1e-4f);
  }
  EXPECT_FLOAT_EQ(r.yaw->rotationX, 15 * 34 - 360);
  EXPECT_NEAR(r.camera->forward().y, -std::sin(60 * Mathf::Deg2Rad), 1e-4f);
}

TEST_F(MovementTest, SensitivityComesFromTheSettingsAndScalesWithTheZoom) {
  Rig& r = Spawn({0, 0.05f, -30});
  struct Case {
    float sensitivity, fov, turn;
  };
  const Case cases[] = {{1.7f, 60, 17}, {1.7f, 30, 8.5f}, {1.7f, 60, 17}, {3, 15, 7.5f}};
  for (const Case& c : cases) {
    gs->mouseSensitivity = c.sensitivity;
    gs->currentFOV = c.fov;
    const float before = r.yaw->rotationX;
    gs->input.lookDirection = {10, 0};
    app.Step(kFrame);
    gs->input.lookDirection = {0, 0};
    EXPECT_NEAR(r.yaw->rotationX - before, c.turn, 1e-4f) << c.sensitivity << " " << c.fov;
    EXPECT_FLOAT_EQ(r.yaw->currentSensitivityX, c.sensitivity);
    EXPECT_FLOAT_EQ(r.yaw->sensitivityX, c.sensitivity * c.fov / 60);
  }
}

class SpectatorCameraTest : public MovementTest {
 protected:
  FPSMouseLook* look = nullptr;
  GameObject* target = nullptr;

  void SetUp() override {
    MovementTest::SetUp();
    GameObject& cam = app.CreateObject("WelcomeCamera");
    cam.transform().SetPosition({0, 12, -30});
    look = &cam.AddComponent<FPSMouseLook>();
    look->axes = FPSMouseLook::RotationAxes::MouseOrbit;
    target = &app.CreateObject("Target");
    target->transform().SetPosition({0, 12, 0});
    target->transform().SetRotation(Quaternion::Euler(0, 90, 0));
    app.Step(kFrame);
  }
  Vector3 at() const { return look->transform().position(); }
};

TEST_F(SpectatorCameraTest, FliesToItsTargetAt79UnitsASecondThenOrbitsIt) {
  look->AssignTarget(&target->transform());
  EXPECT_FLOAT_EQ(look->rotationX, 90);  // the target's yaw
  EXPECT_FLOAT_EQ(look->rotationY, 25);
  EXPECT_FALSE(look->reachedTarget);
  const Quaternion r = Quaternion::Euler(25, 90, 0);
  const Vector3 goal = target->transform().position() + r * Vector3(0, 0, -5);
  EXPECT_TRUE(look->transform().rotation() == r);

  Vector3 before = at();
  app.Step(kFrame);
  EXPECT_NEAR(Vector3::Distance(before, at()), 79 * kFrame, 1e-3f);
  ASSERT_TRUE(RunUntil(0.5f, [&] { return look->reachedTarget; }));
  EXPECT_LT(Vector3::Distance(at(), goal), 0.1f + 1e-4f);

  // Now the look input turns it round the target, at the orbit distance, facing it.
  gs->input.lookDirection = {10, 5};
  Run(0.5f);
  gs->input.lookDirection = {0, 0};
  Vector3 toTarget = target->transform().position() - at();
  EXPECT_NEAR(toTarget.magnitude(), 5, 1e-3f);
  EXPECT_NEAR(Vector3::Angle(look->transform().forward(), toTarget), 0, 0.05f);
  EXPECT_FLOAT_EQ(look->rotationY, 60);  // clamped pitch
}

TEST_F(SpectatorCameraTest, WithoutATargetItStaysWhereItStands) {
  look->transform().SetRotation(Quaternion::Euler(20, 45, 0));
  look->AssignTarget(&target->transform());
  app.Step(kFrame);
  look->AssignTarget(nullptr);
  EXPECT_TRUE(look->reachedTarget);
  EXPECT_FALSE(look->target);
  EXPECT_NEAR(look->rotationX, look->transform().eulerAngles().y, 1e-3f);
  EXPECT_FLOAT_EQ(look->rotationY, 0);
  const Vector3 stands = at();
  gs->input.lookDirection = {10, 10};
  Run(0.3f);
  EXPECT_TRUE(at() == stands);
}

TEST_F(SpectatorCameraTest, ATargetDestroyedOnTheWayEndsTheFlight) {
  look->AssignTarget(&target->transform());
  app.Step(kFrame);
  Destroy(target);
  Run(0.1f);
  EXPECT_TRUE(look->reachedTarget);
  EXPECT_FALSE(look->IsTaskRunning(FPSMouseLook::kMoveToTargetTask));
  const Vector3 stands = at();
  gs->input.lookDirection = {10, 10};
  Run(0.2f);
  EXPECT_TRUE(at() == stands);
}

TEST_F(MovementTest, RecoilKicksUpOverAFewFramesAndTheViewKickWearsOff) {
  Rig& r = Spawn({0, 0.05f, -30});
  r.pitch->Recoil();
  EXPECT_TRUE(r.pitch->doingRecoil);
  float previous = r.pitch->rotationY;
  EXPECT_GT(previous, 0);
  r.pitch->Recoil();  // a second kick while one runs starts it over, not a second task
  ASSERT_TRUE(RunUntil(0.5f, [&] { return !r.pitch->doingRecoil; }));
  const float kicked = r.pitch->rotationY;
  EXPECT_GT(kicked, 0.15f);
  EXPECT_LT(kicked, 0.6f);
  EXPECT_GE(r.pitch->tempRecoil, r.pitch->recoilAmount - 0.05f);
  Run(0.2f);
  EXPECT_FLOAT_EQ(r.pitch->rotationY, kicked);  // the look keeps the kick

  // The weapon's view kick goes through the movement controller's tilt, which decays to rest.
  r.fps->firstPersonViewRotation = {-0.41f, 0.41f, 0};
  app.Step(kFrame);
  EXPECT_LT(r.fps->firstPersonViewRotation.magnitude(), 0.41f * 1.4143f);
  EXPECT_GT(Quaternion::Angle(r.view->localRotation(), Quaternion::identity()), 0.3f);
  Run(1.5f);
  EXPECT_LT(r.fps->firstPersonViewRotation.magnitude(), 1e-3f);
  EXPECT_LT(Quaternion::Angle(r.view->localRotation(), Quaternion::identity()), 1e-2f);
}

}  // namespace
}  // namespace combat_test
