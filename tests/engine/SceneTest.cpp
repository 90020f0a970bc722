/*
 * Checks how scenes replace one another: builders registered under an index and a name run when a
 * load takes effect, which for a load asked between frames is during a following Step. Objects of
 * the old scene are destroyed, those marked with DontDestroyOnLoad stay, and loaded callbacks and
 * components are told the new index. A background load can be held back through its operation
 * until the test allows activation.
 */
#include <gtest/gtest.h>

#include "support/Recorder.hpp"

using namespace engine;
using testing_support::QuietConfig;
using testing_support::Recorder;

namespace {

TEST(Scenes, LoadReplacesTheActiveSceneAndKeepsSurvivors) {
  std::vector<std::string> log;  // outlives the App, whose shutdown still reports
  App app(QuietConfig());
  app.scenes.Register(0, "Launcher", [&](Scene& s) { s.CreateObject("launcher").AddComponent<Recorder>(log, "l"); });
  app.scenes.Register(1, "Menu", [&](Scene& s) { s.CreateObject("menu").AddComponent<Recorder>(log, "m"); });
  std::vector<int> loaded;
  app.scenes.AddLoadedCallback([&](int i) { loaded.push_back(i); });

  app.scenes.LoadScene(0);
  app.Step(0.02f);  // asked between frames: loads at the start of this frame
  EXPECT_EQ(app.scenes.activeSceneIndex(), 0);
  EXPECT_EQ(app.scenes.activeScene().name(), "Launcher");
  GameObject& keeper = app.CreateObject("keeper");
  keeper.AddComponent<Recorder>(log, "k");
  DontDestroyOnLoad(&keeper);
  log.clear();

  app.scenes.LoadScene("Menu");
  app.Step(0.02f);
  app.Step(0.02f);
  EXPECT_EQ(app.scenes.activeSceneIndex(), 1);
  EXPECT_EQ(app.Find("launcher"), nullptr);
  EXPECT_NE(app.Find("menu"), nullptr);
  EXPECT_EQ(app.Find("keeper"), &keeper);
  EXPECT_EQ(loaded, (std::vector<int>{0, 1}));
  // The old scene's objects go first; the new ones wake; then every live component hears of it.
  auto it = std::find(log.begin(), log.end(), "l.OnDestroy");
  auto awake = std::find(log.begin(), log.end(), "m.Awake");
  auto heard = std::find(log.begin(), log.end(), "k.OnSceneLoaded 1");
  // Positions in one log give the order. The ASSERTs stop the test if an entry is missing, since
  // end() would make the comparisons meaningless.
  ASSERT_NE(it, log.end());
  ASSERT_NE(awake, log.end());
  ASSERT_NE(heard, log.end());
  EXPECT_LT(it, awake);
  EXPECT_LT(awake, heard);
}

TEST(Scenes, AnUnregisteredSceneIsNotLoadedAndSaysSo) {
  App app(QuietConfig());
  app.scenes.Register(1, "Menu", [](Scene& s) { s.CreateObject("menu"); });
  app.scenes.LoadScene(1);
  app.Step(0.02f);
  // The refusal is logged inside LoadScene, before any Step, and the next frame keeps scene 1.
  app.scenes.LoadScene(7);
  EXPECT_TRUE(app.log.Contains("scene 7 is not registered"));
  app.Step(0.02f);
  EXPECT_EQ(app.scenes.activeSceneIndex(), 1);
}

TEST(Scenes, ReloadBuildsTheActiveSceneAgain) {
  App app(QuietConfig());
  int builds = 0;
  app.scenes.Register(1, "Menu", [&](Scene& s) {
    ++builds;
    s.CreateObject("menu");
  });
  std::vector<int> loaded;
  app.scenes.AddLoadedCallback([&](int i) { loaded.push_back(i); });
  app.scenes.LoadScene(1);
  app.Step(0.02f);
  // The builder runs once for the first load and once for the reload, and the callback reports
  // index 1 again.
  app.scenes.ReloadActiveScene();
  app.Step(0.02f);
  EXPECT_EQ(loaded.back(), 1);
  EXPECT_EQ(builds, 2);
  EXPECT_NE(app.Find("menu"), nullptr);
}

TEST(Scenes, BackgroundLoadHoldsAtNinetyPercentUntilActivated) {
  App app(QuietConfig());
  app.scenes.Register(0, "Launcher", [](Scene& s) { s.CreateObject("launcher"); });
  app.scenes.Register(1, "Menu", [](Scene& s) { s.CreateObject("menu"); });
  app.scenes.LoadScene(0);
  app.Step(0.02f);
  auto op = app.scenes.LoadSceneAsync(1);
  ASSERT_TRUE(op);
  // Set before the first Step, so the load can't activate on its own. It climbs from 0.3 to 0.9
  // and waits there, with the launcher scene still live.
  op->allowSceneActivation = false;
  std::vector<float> progress;
  for (int i = 0; i < 6; ++i) {
    app.Step(0.02f);
    progress.push_back(op->progress);
  }
  EXPECT_FLOAT_EQ(progress.front(), 0.3f);
  EXPECT_FLOAT_EQ(progress.back(), 0.9f);
  EXPECT_FALSE(op->isDone);
  EXPECT_EQ(app.scenes.activeSceneIndex(), 0);
  EXPECT_NE(app.Find("launcher"), nullptr);
  // Lifts the hold only; the switch happens in the next Step.
  op->allowSceneActivation = true;
  app.Step(0.02f);
  EXPECT_TRUE(op->isDone);
  EXPECT_FLOAT_EQ(op->progress, 1.0f);
  EXPECT_EQ(app.scenes.activeSceneIndex(), 1);
  EXPECT_NE(app.Find("menu"), nullptr);
}

}  // namespace

namespace {

TEST(Scenes, AnObjectMadeWhileTheOldSceneGoesIsDestroyedWithIt) {
  std::vector<std::string> log;
  App app(QuietConfig());
  struct Leaver : Component {
    std::vector<std::string>* log;
    // Runs while scene 0 is being torn down, so the new object appears in the middle of that
    // teardown. Had it passed into scene 1, the following frames would log d.Update.
    void OnDestroy() override { GameObject::Create("debris").AddComponent<Recorder>(*log, "d"); }
  };
  app.scenes.Register(0, "A", [&](Scene& s) { s.CreateObject("a").AddComponent<Leaver>().log = &log; });
  app.scenes.Register(1, "B", [](Scene& s) { s.CreateObject("b"); });
  app.scenes.LoadScene(0);
  app.Step(0.02f);
  app.scenes.LoadScene(1);
  app.Step(0.02f);
  app.Step(0.02f);
  EXPECT_EQ(app.Find("debris"), nullptr);
  EXPECT_EQ(std::count(log.begin(), log.end(), "d.Update"), 0);
}

TEST(Scenes, ABuilderMayRegisterScenes) {
  App app(QuietConfig());
  app.scenes.Register(0, "A", [&](Scene& s) {
    // Adds thirty scenes while scene A's own builder is running. Storage that grows must not move
    // or destroy that builder or the record being loaded.
    for (int i = 10; i < 40; ++i) app.scenes.Register(i, "S" + std::to_string(i), [](Scene&) {});
    s.CreateObject("a");
  });
  app.scenes.LoadScene("A");
  app.Step(0.02f);
  EXPECT_EQ(app.scenes.activeSceneIndex(), 0);
  EXPECT_EQ(app.scenes.activeScene().name(), "A");
}

}  // namespace
