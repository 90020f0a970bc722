// Tweens: values along the way on the App's scaled clock, the exact target at the end, one
// completion, several side by side, and the end with the owner component.
#include <gtest/gtest.h>

#include "engine/App.hpp"
#include "engine/Component.hpp"
#include "engine/GameObject.hpp"
#include "engine/Tween.hpp"
#include "support/QuietConfig.hpp"

namespace {

// Tweens need a component to run on: they are its tasks, stopped by name and ended with it.
struct Owner : engine::Component {};

// The scope is declared after the App it refers to, so it is built after it and destroyed before
// it.
class TweenTest : public ::testing::Test {
 protected:
  // The step moves the clock off zero, so a tween that measured from zero instead of from its own
  // start would fail.
  TweenTest() : app(testing_support::QuietConfig()), scope(app) { app.Step(0.1f); }
  engine::App app;
  engine::App::Scope scope;
};

TEST_F(TweenTest, StepsThroughTheRangeAndEndsExactlyOnTheTargetOnce) {
  auto& owner = app.CreateObject("o").AddComponent<Owner>();
  std::vector<float> steps;
  int completed = 0;
  engine::Tween::Float(
      owner, 1000, 700, 1.0f, [&](float v) { steps.push_back(v); }, [&] { ++completed; });
  EXPECT_TRUE(steps.empty());  // the first step is the next frame's
  // 20 steps of 0.05 s fill the second, each moving the value by 300 / 20 = 15. The ten extra
  // frames show that nothing is called after the end.
  for (int i = 0; i < 30; ++i) app.Step(0.05f);
  ASSERT_EQ(steps.size(), 20u);
  EXPECT_FLOAT_EQ(steps[0], 985);
  EXPECT_FLOAT_EQ(steps[9], 850);
  for (size_t i = 1; i < steps.size(); ++i) EXPECT_LT(steps[i], steps[i - 1]);
  // An exact comparison: the last value must be the target itself, not a rounded sum.
  EXPECT_EQ(steps.back(), 700);
  EXPECT_EQ(completed, 1);
}

TEST_F(TweenTest, FollowsTheScaledClockAndRunsSideBySide) {
  auto& owner = app.CreateObject("o").AddComponent<Owner>();
  app.time.timeScale = 0.5f;
  float a = 0, b = 0;
  engine::Tween::Float(owner, 0, 10, 1.0f, [&](float v) { a = v; });
  engine::Tween::Float(owner, 0, -10, 2.0f, [&](float v) { b = v; });
  for (int i = 0; i < 10; ++i) app.Step(0.1f);  // 0.5 s of scaled time
  EXPECT_FLOAT_EQ(a, 5);
  // A quarter of the 2 s has passed, so the value is a quarter of the way to -10.
  EXPECT_FLOAT_EQ(b, -2.5f);
}

TEST_F(TweenTest, ANonPositiveDurationReachesTheTargetAtOnce) {
  auto& owner = app.CreateObject("o").AddComponent<Owner>();
  float v = 0;
  bool done = false;
  engine::Tween::Float(
      owner, 3, 8, 0, [&](float x) { v = x; }, [&] { done = true; });
  // No Step comes before these checks, so both callbacks have run inside the Float call.
  EXPECT_EQ(v, 8);
  EXPECT_TRUE(done);
}

TEST_F(TweenTest, EndsWithItsOwnerAndCanBeStopped) {
  auto& owner = app.CreateObject("o").AddComponent<Owner>();
  int steps = 0, completed = 0;
  engine::Tween::Float(
      owner, 0, 1, 1.0f, [&](float) { ++steps; }, [&] { ++completed; });
  // Float returns the name of the task it started, which differs for each tween here, so stopping
  // this one leaves the first running.
  const std::string name = engine::Tween::Float(owner, 0, 1, 1.0f, [&](float) { ++steps; });
  app.Step(0.1f);
  EXPECT_EQ(steps, 2);
  owner.StopTask(name);
  app.Step(0.1f);
  EXPECT_EQ(steps, 3);
  engine::Destroy(&owner.gameObject());
  app.Step(0.1f);
  for (int i = 0; i < 20; ++i) app.Step(0.1f);
  // An upper bound, so the frame in which the destruction takes effect may or may not give one
  // last step. The 20 frames above last longer than the tween, so a surviving one would have
  // completed.
  EXPECT_LE(steps, 4);
  EXPECT_EQ(completed, 0);
}

}  // namespace
