// The login answer's effects, the popup's forms, the session check and the bridge's small pushes,
// on one App with an in-process backend.
#include <gtest/gtest.h>

#include "account/Authentication.hpp"
#include "account/Bridge.hpp"
#include "account/QVSessionApprover.hpp"
#include "account/Report.hpp"
#include "account/Singleton.hpp"
#include "content/Popup.hpp"
#include "engine/App.hpp"
#include "engine/Texture.hpp"
#include "engine/Transform.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"
#include "platform/backend/BackendClient.hpp"
#include "platform/backend/InProcessBackendTransport.hpp"
#include "platform/rooms/RoomClient.hpp"
#include "server/backend/EmbeddedBackend.hpp"
#include "server/rooms/LoopbackHub.hpp"
#include "support/GameWorld.hpp"
#include "support/QuietConfig.hpp"

namespace {

namespace pb = protocol::backend;
using Quorvel::Bridge;
using Quorvel::Report;

// Fixture that owns one App, an embedded backend opened on a temporary directory, and a log of the
// backend paths called. The App::Scope stays open for the whole test, so test bodies call
// Bridge::Get() and Report::Instance() without opening one. Time moves only when a test steps the
// App, through Run, Login or Step itself.
class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = gametest::TempDir("account-session");
    embedded = server::backend::EmbeddedBackend::Open(gametest::SourceDir() + "/assets/backend/title.json", dir);
    app = std::make_unique<engine::App>(testing_support::QuietConfig());
    scope = std::make_unique<engine::App::Scope>(*app);
    auto service = embedded.service;
    calls = std::make_shared<std::vector<std::string>>();
    auto seen = calls;
    // The lambda holds its own copies of the service and the shared call log, so neither depends
    // on the fixture's members. The path is recorded before the call is handled, so a call that
    // ends in an error is counted too.
    backend = &app->AddService<platform::BackendClient>(
        *app, std::make_unique<platform::InProcessBackendTransport>([service, seen](const pb::BackendCall& c) {
          seen->push_back(c.path);
          return service->Handle(c);
        }));
    // Only scene 0 creates the popup. The fatal error test still reaches Report::Instance() in
    // scenes 1 and 2, so the popup has to outlive the scene that made it.
    app->scenes.Register(0, "Launcher", [](engine::Scene& s) { content::AddPopup(s); });
    app->scenes.Register(1, "Menu", [](engine::Scene&) {});
    app->scenes.Register(2, "Map", [](engine::Scene&) {});
    app->scenes.LoadScene(0);
    app->Step(0.02f);
  }
  // Order matters: the scope refers to the App, so it closes first. The App goes before the
  // backend because its transport holds the service, and the directory is removed last, once the
  // backend is released. The error_code overload keeps a failed removal from throwing out of the
  // teardown.
  void TearDown() override {
    scope.reset();
    app.reset();
    embedded = {};
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  void Run(double seconds) {
    for (double t = 0; t < seconds; t += 0.02) app->Step(0.02f);
  }
  // Sends a real login and steps the App until the callback fills the result, for at most ten
  // steps (0.2 s). It goes straight to the BackendClient, so Authentication::OnSuccess doesn't
  // run, and tests that need the Bridge to know the login store the result themselves.
  pb::LoginResult Login() {
    std::optional<pb::LoginResult> result;
    backend->LoginWithCustomId(
        {"VANTRELL", true, "session-test", {true, true, true, true, true}},
        [&](const pb::LoginResult& r) { result = r; }, [](const pb::BackendError&) {});
    for (int i = 0; i < 10 && !result; ++i) app->Step(0.02f);
    return *result;
  }

  std::filesystem::path dir;
  server::backend::EmbeddedBackend embedded;
  std::unique_ptr<engine::App> app;
  std::unique_ptr<engine::App::Scope> scope;
  // Owned by the App, so it is valid only until TearDown resets the App.
  platform::BackendClient* backend = nullptr;
  std::shared_ptr<std::vector<std::string>> calls;
};

// Feeds hand-made login results straight to OnSuccess. Marking the account as newly created and
// giving it a named profile keeps these cases off the fatal path tested below.
TEST_F(SessionTest, TitleDataSetsTheBannerSwitchAndTheGiftInterval) {
  struct Case {
    std::map<std::string, std::string> data;
    bool fullbanner;
    double hour;
  };
  // The switch compares case-sensitively: "on" turns the banner on, "ON" doesn't. The interval
  // takes fractions such as 1.5 and falls back to 6 both when the key is missing and when its text
  // is no number ("abc").
  const Case cases[] = {
      {{{"banner_full", "on"}, {"daily_time", "12"}}, true, 12.0},
      {{{"banner_full", "ON"}, {"daily_time", "12"}}, false, 12.0},
      {{{"banner_full", "off"}, {"daily_time", "abc"}}, false, 6.0},
      {{{"daily_time", "1.5"}}, false, 1.5},
      {{}, false, 6.0},
  };
  for (const Case& c : cases) {
    pb::LoginResult r;
    r.playerId = "p";
    r.newlyCreated = true;
    r.infoResultPayload.titleData = c.data;
    r.infoResultPayload.playerProfile = pb::PlayerProfile{"p", "Named", 0};
    // A value no case expects, so the 6.0 rows prove that OnSuccess writes the default rather than
    // leaving the old interval in place.
    Bridge::Get().hour = 99;
    Bridge::Get().authentication->OnSuccess(r);
    EXPECT_EQ(Bridge::Get().fullbanner, c.fullbanner);
    EXPECT_DOUBLE_EQ(Bridge::Get().hour, c.hour);
  }
}

// The profile is present but blank and the inventory is left unset. For an account that isn't new
// this is enough to log the error, skip the success callback and raise the popup.
TEST_F(SessionTest, AnExistingAccountWithoutProfileOrInventoryIsAFatalError) {
  bool succeeded = false;
  Bridge::Get().authentication->successCallback = [&] { succeeded = true; };
  pb::LoginResult r;
  r.newlyCreated = false;
  r.infoResultPayload.playerProfile = pb::PlayerProfile{};
  Bridge::Get().authentication->OnSuccess(r);
  EXPECT_FALSE(succeeded);
  EXPECT_TRUE(app->log.Contains("User is not newly created and player profile and user inventory is null."));
  ASSERT_TRUE(Report::Instance());
  EXPECT_TRUE(Report::Instance()->shown());
}

TEST_F(SessionTest, ThePopupShowsTheIconOnlyForCoinAndKeepsItsScaleUntilAnActionRuns) {
  Report* r = Report::Instance();
  ASSERT_TRUE(r);
  engine::GameObject* panel = r->WrappedObject();
  Report::Run("H", "M", "B", Report::IconSprite::NONE, nullptr, 0.8f, false);
  EXPECT_TRUE(r->shown());
  EXPECT_FALSE(r->imageIcon->gameObject().activeSelf());
  EXPECT_FLOAT_EQ(panel->transform().localScale().x, 0.8f);
  // With a null action the button only hides the popup, so the panel keeps the 0.8 scale given to
  // Run.
  r->OnPressedOkay();  // no action: the scale stays
  EXPECT_FALSE(r->shown());
  EXPECT_FLOAT_EQ(panel->transform().localScale().x, 0.8f);

  int pressed = 0;
  Report::Run(
      "H", "M", "B", Report::IconSprite::COIN, [&] { ++pressed; }, 0.8f, false);
  EXPECT_TRUE(r->imageIcon->gameObject().activeSelf());
  EXPECT_EQ(r->imageIcon->sprite, r->coinIcon);
  r->OnPressedExit();  // the close control drops the action
  EXPECT_EQ(pressed, 0);
  // Shown again after the close control. The count ends at 1, not 2, which shows that the action
  // dropped earlier doesn't come back with the next form.
  Report::Run(
      "H", "M", "B", Report::IconSprite::COIN, [&] { ++pressed; }, 0.8f, false);
  r->OnPressedOkay();
  EXPECT_EQ(pressed, 1);
  EXPECT_FLOAT_EQ(panel->transform().localScale().x, 1.0f);
}

// Runs the same fatal error in scene 1 and in scene 2. Each pass ends back in scene 0, so the
// second starts from the same place as the first.
TEST_F(SessionTest, TheFatalErrorRestartsAtOnceInTheMenuAndAfterADelayElsewhere) {
  for (int scene : {1, 2}) {
    app->scenes.LoadScene(scene);
    app->Step(0.02f);
    ASSERT_EQ(app->scenes.activeSceneIndex(), scene);
    Report::FatalError();
    Report::Instance()->OnPressedExit();  // the close control restarts too
    // Two steps (0.04 s) are enough for the immediate restart in the menu. In the map they only
    // show that nothing has happened yet; the restart must then come within the next 1.5 s.
    app->Step(0.02f);
    app->Step(0.02f);
    if (scene == 1) {
      EXPECT_EQ(app->scenes.activeSceneIndex(), 0);
    } else {
      EXPECT_EQ(app->scenes.activeSceneIndex(), 2);
      Run(1.5);
      EXPECT_EQ(app->scenes.activeSceneIndex(), 0);
    }
  }
}

TEST_F(SessionTest, TheSessionCheckAsksAboutTheOwnTicketAndAFailureIsFatal) {
  auto& approver = app->CreateObject("Approver").AddComponent<Quorvel::QVSessionApprover>();
  app->Step(0.02f);
  EXPECT_TRUE(calls->empty());  // no login yet: nothing asked
  // The approver takes the ticket from the Bridge, so the result is stored by hand before the
  // check is run.
  Bridge::Get().authentication->loginResult = Login();
  approver.Run();
  Run(0.1);
  EXPECT_TRUE(app->log.Contains("QVSessionApprover.cs  session is true."));
  backend->Logout();
  // Regaining focus starts another check without a call to Run. After the logout that check fails,
  // and the failure shows up as the fatal error popup.
  app->SetFocus(false);
  app->SetFocus(true);
  Run(0.1);
  EXPECT_TRUE(Report::Instance()->shown());
  EXPECT_EQ(Report::Instance()->labelHeader->text, "Fatal Error");
}

TEST_F(SessionTest, TheBridgePushesFourSkinsAndPostsTheScoreOnlyWhenThereIsOne) {
  server::rooms::LoopbackHub hub;
  auto& rooms = app->AddService<platform::RoomClient>(*app, hub.CreateLink());
  // No skin has been stored in the settings yet, so all four properties are pushed as index 0
  // rather than left out.
  Bridge::UpdateProperties();
  for (const char* key : {"aug", "ak47", "famas", "m4a1"})
    EXPECT_EQ(platform::GetValue<int32_t>(rooms.localPlayer().customProperties(), key), 0) << key;

  Bridge::Get().authentication->loginResult = Login();
  // The login was recorded as well; clearing the log makes the counts below cover the score post
  // alone.
  calls->clear();
  Bridge::PostLeaderboard();
  Run(0.1);
  EXPECT_TRUE(calls->empty());
  // Both statistics travel in one backend call, hence the single recorded path below. Both
  // settings are gone once the call has been answered, so the same score isn't posted twice.
  app->prefs.SetInt("#score_", 7);
  app->prefs.SetInt("#temp_Score", 7);
  const auto stats = Bridge::GetStatistics();
  ASSERT_EQ(stats.size(), 2u);
  EXPECT_EQ(stats[0].statisticName, "HighScore");
  EXPECT_EQ(stats[1].statisticName, "Montly");
  EXPECT_EQ(stats[1].value, 7);
  Bridge::PostLeaderboard();
  Run(0.1);
  EXPECT_EQ(calls->size(), 1u);
  EXPECT_FALSE(app->prefs.HasKey("#score_"));
  EXPECT_FALSE(app->prefs.HasKey("#temp_Score"));
}

}  // namespace

namespace {

// An empty type gives the test an instance slot of its own, separate from the real singletons.
class OnlyOne : public GameFramework::Singleton<OnlyOne> {};

TEST(SingletonTest, TheFirstInstanceWinsAndItsEndClearsTheSlot) {
  engine::App app(testing_support::QuietConfig());
  engine::App::Scope scope(app);
  auto& first = app.CreateObject("First").AddComponent<OnlyOne>();
  engine::GameObject& secondObject = app.CreateObject("Second");
  secondObject.AddComponent<OnlyOne>();
  // A Ref is taken before the step because the second instance destroys its own object. The Ref
  // then reads as false, where the plain reference would dangle.
  engine::Ref<engine::GameObject> second(secondObject);
  app.Step(0.02f);
  EXPECT_EQ(OnlyOne::Instance(), &first);
  EXPECT_FALSE(second) << "a later instance removes its own object";
  engine::Destroy(&first.gameObject());
  // Destruction takes effect during a step, and only then is the slot free. The third instance
  // claims it as soon as it is added, with no step in between.
  app.Step(0.02f);
  EXPECT_EQ(OnlyOne::Instance(), nullptr);
  auto& third = app.CreateObject("Third").AddComponent<OnlyOne>();
  EXPECT_EQ(OnlyOne::Instance(), &third);
}

}  // namespace
