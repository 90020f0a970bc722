// The launcher's caption and bar while the start-up waits.
#include <gtest/gtest.h>

#include "account/Bridge.hpp"
#include "engine/App.hpp"
#include "engine/SceneManager.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"
#include "launcher/GameLauncher.hpp"
#include "platform/backend/BackendClient.hpp"
#include "support/QuietConfig.hpp"

namespace {

// A backend that never answers: the start-up waits on its login for as long as the test looks.
class SilentBackend final : public platform::BackendTransport {
 public:
  // Drops the Done callback without calling it, so the caller gets neither an answer nor an error.
  void Send(protocol::backend::BackendCall, Done) override {}
};

TEST(GameLauncherTest, TheCaptionCyclesThroughNoneToFourDotsOneStepEveryFifthOfASecond) {
  engine::App app(testing_support::QuietConfig());
  engine::App::Scope scope(app);
  app.AddService<platform::BackendClient>(app, std::make_unique<SilentBackend>());
  app.scenes.Register(0, "Launcher", [](engine::Scene& s) {
    auto& text = s.CreateObject("Loading").AddComponent<engine::ui::Text>();
    s.CreateObject("GameLauncher").AddComponent<GameLauncher>().loading = engine::Ref<engine::ui::Text>(text);
  });
  // The menu is registered although it must not open: the last check needs a scene 1 that the
  // launcher could have gone to.
  app.scenes.Register(1, "Menu", [](engine::Scene&) {});
  app.scenes.LoadScene(0);
  app.Step(0.01f);
  auto* launcher = app.FindObjectOfType<GameLauncher>();
  ASSERT_TRUE(launcher);
  std::vector<std::string> seen;
  // Seven captions at 0.2 s each need about 1.4 s. The limit of 200 steps allows 2 s, so a stuck
  // caption ends in a failed comparison and not in an endless loop.
  for (int i = 0; i < 200 && seen.size() < 7; ++i) {
    app.Step(0.01f);
    const std::string& t = launcher->loading->text;
    // Records a caption only when it differs from the last one, because each stays up for many
    // 0.01 s steps.
    if (!t.empty() && (seen.empty() || seen.back() != t)) seen.push_back(t);
  }
  const std::vector<std::string> expected{"Loading",     "Loading.", "Loading..", "Loading...",
                                          "Loading....", "Loading",  "Loading."};
  EXPECT_EQ(seen, expected);
  EXPECT_NE(app.scenes.activeSceneIndex(), 1) << "the menu waits for the login";
}

TEST(GameLauncherTest, TheBarAddsAFifthForTheCatalogAndOneForTheServerTime) {
  struct Case {
    float progress;
    int dependencies;
    float fill;
  };
  // Scene loading fills up to 0.6, reached at a progress of 0.9, so 0.45 gives 0.3. The catalog
  // and the server time add 0.2 each: 0.3 + 0.2 = 0.5 in the first two rows, 0.6 + 0.4 = 1 with
  // everything done. kSceneReady adds nothing by itself.
  const Case cases[] = {{0.45f, GameLauncher::kCatalogDone, 0.5f},
                        {0.45f, GameLauncher::kServerTimeDone, 0.5f},
                        {0.0f, 0, 0.0f},
                        {0.9f, GameLauncher::kAllDone, 1.0f},
                        {0.9f, GameLauncher::kSceneReady, 0.6f}};
  for (const Case& c : cases)
    EXPECT_NEAR(GameLauncher::BarFill(c.progress, c.dependencies), c.fill, 1e-5f)
        << c.progress << " " << c.dependencies;
}

}  // namespace
