// The login of every start against the real backend: the remembered method, the link to the
// sign-in account, the generated display name, and the start-up that reaches the menu once — or
// the fatal-error popup that restarts the launcher.

#include "account/AuthParams.hpp"
#include "account/Authentication.hpp"
#include "account/Bridge.hpp"
#include "account/Report.hpp"
#include "account/Storage.hpp"
#include "engine/ui/Text.hpp"
#include "lobby/ConnectMenu.hpp"
#include "support/GameWorld.hpp"

namespace {

using GameFramework::Storage;
using gametest::Client;
using gametest::ClientOptions;
using gametest::MakeClient;
using gametest::StepUntil;
using Quorvel::Bridge;

// Both conditions matter: scene 1 has to be active and its ConnectMenu object has to exist, so a
// scene that is still being filled doesn't count.
bool InMenu(Client& c) {
  engine::App::Scope scope(*c.app);
  return c.app->scenes.activeSceneIndex() == 1 && c.app->FindObjectOfType<ConnectMenu>() != nullptr;
}

// Counts the loads of scene 1 over the client's whole life. Tests compare it with 1 to catch a
// start-up whose separate answers would open the menu twice.
int MenuLoads(const Client& c) { return static_cast<int>(std::count(c.loadedScenes.begin(), c.loadedScenes.end(), 1)); }

// Returns the stored text still encoded, which is why the tests encode their expected JSON before
// comparing.
std::string StoredMethod(Client& c) { return c.app->prefs.GetString(Quorvel::Authentication::prefKey); }

// One backend serves the whole suite, so accounts made by one test are still there for the next.
// Tests that sign in use their own subject to stay apart.
class LoginTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { backend = new gametest::Backend(); }
  static void TearDownTestSuite() {
    delete backend;
    backend = nullptr;
  }
  static gametest::Backend* backend;

  // Takes the options by value to fill in the port, then loads scene 0, the launcher. Anything the
  // launcher should find in the preferences must be written before that load, so a test that needs
  // this builds its client itself.
  std::unique_ptr<Client> Start(ClientOptions o) {
    EXPECT_GT(backend->port, 0) << backend->Log();
    o.backendPort = backend->port;
    auto c = MakeClient(o);
    engine::App::Scope scope(*c->app);
    c->app->scenes.LoadScene(0);
    return c;
  }
};
gametest::Backend* LoginTest::backend = nullptr;

// With no stored method and no sign-in, the login falls back to the device and records type 1. The
// server time and the catalog must both have arrived by the time the menu shows.
TEST_F(LoginTest, FirstStartWithoutSignInLogsInByDeviceIdAndRemembersType1) {
  auto c = Start({});
  ASSERT_TRUE(StepUntil(*c, [&] { return InMenu(*c); })) << c->Log();
  EXPECT_EQ(StoredMethod(*c), Storage::ToEncodedJSON(R"({"type":1})"));
  EXPECT_EQ(MenuLoads(*c), 1);
  EXPECT_TRUE(c->HasLine("Authentication.cs  stored login : False"));
  EXPECT_TRUE(c->HasLine("GameLauncher.cs  server time received."));
  EXPECT_FALSE(c->HasLine("GetServerTime failed"));
  engine::App::Scope scope(*c->app);
  EXPECT_TRUE(Bridge::Get().serverTimestamp.has_value());
  EXPECT_FALSE(Bridge::Get().catalogItems.empty());
}

TEST_F(LoginTest, StoredType1WithAWorkingSignInLinksByForceAndBecomesType2) {
  ClientOptions o;
  o.signIn = true;
  o.subject = "linker";
  o.userName = "Linker";
  // Start() would load the launcher at once. Here the client is made without it, so that the type
  // 1 method can be stored first.
  auto c = MakeClient([&] {
    ClientOptions x = o;
    x.backendPort = backend->port;
    return x;
  }());
  {
    engine::App::Scope scope(*c->app);
    // This stands for an earlier login by device, which the launcher then finds and upgrades to
    // type 2.
    Storage::Write(Quorvel::Authentication::prefKey, Quorvel::AuthParams{1}, true);
    c->app->scenes.LoadScene(0);
  }
  ASSERT_TRUE(StepUntil(*c, [&] { return InMenu(*c); })) << c->Log();
  EXPECT_EQ(StoredMethod(*c), Storage::ToEncodedJSON(R"({"type":2})"));
  EXPECT_EQ(MenuLoads(*c), 1);
  std::string playerId;
  {
    engine::App::Scope scope(*c->app);
    // Copied out as a string so that it can be compared with the player id of the second client
    // below.
    playerId = Bridge::Get().authentication->loginResult->playerId;
  }
  // The sign-in account now leads to the same player.
  auto second = Start([&] {
    // The second client has the same subject but no stored method. Reaching the same player id
    // therefore proves that the link is kept by the backend and not in the first client's
    // preferences.
    ClientOptions x = o;
    x.seed = 2;
    return x;
  }());
  ASSERT_TRUE(StepUntil(*second, [&] { return InMenu(*second); })) << second->Log();
  engine::App::Scope scope(*second->app);
  EXPECT_EQ(Bridge::Get().authentication->loginResult->playerId, playerId);
  EXPECT_EQ(StoredMethod(*second), Storage::ToEncodedJSON(R"({"type":2})"));
}

TEST_F(LoginTest, FirstStartWithSignInSendsTheServerTimeOnlyAfterTheLogin) {
  // Sign-in answers a frame later, so the login leaves after the launcher asked for the time.
  ClientOptions o;
  // If the time request went out before the login had finished, the backend call would fail. The
  // missing error line and the present timestamp together show that it waited.
  o.signIn = true;
  o.subject = "early-time";
  auto c = Start(o);
  ASSERT_TRUE(StepUntil(*c, [&] { return InMenu(*c); })) << c->Log();
  EXPECT_EQ(StoredMethod(*c), Storage::ToEncodedJSON(R"({"type":2})"));
  EXPECT_FALSE(c->HasLine("GetServerTime failed"));
  engine::App::Scope scope(*c->app);
  EXPECT_TRUE(Bridge::Get().serverTimestamp.has_value());
}

TEST_F(LoginTest, AnEmptyDisplayNameBecomesVopWithFiveDigitsAndIsStored) {
  auto c = Start({});
  ASSERT_TRUE(StepUntil(*c, [&] { return InMenu(*c); })) << c->Log();
  const std::string name = c->app->prefs.GetString("PlayerName");
  // Three letters and five digits make 8 characters, and the search from index 3 proves that the
  // rest are digits.
  ASSERT_EQ(name.size(), 8u) << name;
  EXPECT_EQ(name.substr(0, 3), "VOP");
  EXPECT_EQ(name.find_first_not_of("0123456789", 3), std::string::npos) << name;
  engine::App::Scope scope(*c->app);
  // The login result in memory must carry the new name too, not just the preferences.
  EXPECT_EQ(Bridge::Get().authentication->loginResult->infoResultPayload.playerProfile->displayName, name);
  // The backend took the name: the lobby's own update answered with it.
  EXPECT_TRUE(StepUntil(*c, [&] { return c->HasLine("New Name is " + name); }));
}

// Fails one operation as a lost connection, passes the others on.
class FailingTransport final : public platform::BackendTransport {
 public:
  // Takes ownership of the real transport. `path` is matched as a substring of the call's path, so
  // a bare operation name is enough.
  FailingTransport(std::unique_ptr<platform::BackendTransport> inner, std::string path)
      : inner_(std::move(inner)), path_(std::move(path)) {}
  void Send(protocol::backend::BackendCall call, Done done) override {
    if (call.path.find(path_) == std::string::npos) return inner_->Send(std::move(call), std::move(done));
    protocol::backend::BackendReply reply;
    // The reply is made up on the spot and `done` runs before Send returns. The backend doesn't
    // see the call.
    reply.status = 503;
    reply.body = R"({"code":1600,"name":"ConnectionFailed","message":"test: unreachable"})";
    done(reply);
  }

 private:
  std::unique_ptr<platform::BackendTransport> inner_;
  std::string path_;
};

TEST_F(LoginTest, AFailedServerTimeStillShowsTheMenu) {
  ClientOptions o;
  // The server time is optional for the start: its failure is logged and the timestamp stays
  // empty, but the menu still opens. The catalog test below shows the opposite case.
  o.wrap = [](std::unique_ptr<platform::BackendTransport> t) {
    return std::make_unique<FailingTransport>(std::move(t), "GetServerTime");
  };
  auto c = Start(o);
  ASSERT_TRUE(StepUntil(*c, [&] { return InMenu(*c); })) << c->Log();
  EXPECT_TRUE(c->HasLine("GetServerTime failed with an error "));
  engine::App::Scope scope(*c->app);
  EXPECT_FALSE(Bridge::Get().serverTimestamp.has_value());
}

TEST_F(LoginTest, AFailedCatalogShowsTheFatalErrorPopup) {
  ClientOptions o;
  o.wrap = [](std::unique_ptr<platform::BackendTransport> t) {
    return std::make_unique<FailingTransport>(std::move(t), "GetCatalogItems");
  };
  auto c = Start(o);
  ASSERT_TRUE(StepUntil(*c, [&] {
    engine::App::Scope scope(*c->app);
    auto* r = Quorvel::Report::Instance();
    return r && r->shown();
  })) << c->Log();
  // The condition is never true, so this runs the client for the full 0.5 s. That gives a menu
  // load still under way the time to happen before the scene is checked.
  StepUntil(
      *c, [] { return false; }, 0.5);
  EXPECT_NE(c->app->scenes.activeSceneIndex(), 1);
}

// Uses a plain TEST because it needs no backend: the client is pointed at a port where nothing
// listens.
TEST(LoginDownTest, ABackendThatIsDownGivesTheFatalErrorPopupWhichRestartsTheLauncher) {
  ClientOptions o;
  o.backendPort = gametest::ClosedPort();
  auto c = MakeClient(o);
  {
    engine::App::Scope scope(*c->app);
    c->app->scenes.LoadScene(0);
  }
  Quorvel::Report* report = nullptr;
  // The lambda also stores the popup it found, which the checks and the button press below use.
  ASSERT_TRUE(StepUntil(*c, [&] {
    engine::App::Scope scope(*c->app);
    report = Quorvel::Report::Instance();
    return report && report->shown();
  })) << c->Log();
  EXPECT_EQ(report->labelHeader->text, "Fatal Error");
  EXPECT_EQ(report->labelMessage->text, "Check Internet Connectivity");
  EXPECT_EQ(report->labelButton->text, "OKAY");
  EXPECT_TRUE(c->HasLine("GameLauncher.cs  no internet connection"));
  // Both values are taken before the press, so the launcher's first load isn't mistaken for the
  // restart and the delay is measured from the press.
  const size_t loadsBefore = c->loadedScenes.size();
  const double pressedAt = c->app->time.realtimeSinceStartup;
  {
    engine::App::Scope scope(*c->app);
    report->OnPressedOkay();
  }
  ASSERT_TRUE(StepUntil(*c, [&] { return c->loadedScenes.size() > loadsBefore; }));
  EXPECT_EQ(c->loadedScenes.back(), 0);
  // The restart may not come before the fatal-error delay is over. The 0.05 s allows for the steps
  // in which time advances.
  EXPECT_GE(c->app->time.realtimeSinceStartup - pressedAt, Quorvel::Report::kFatalErrorDelay - 0.05);
  // The launcher runs the whole login again.
  EXPECT_TRUE(StepUntil(*c, [&] { return c->CountLines("stored login : ") >= 2; }));
}

}  // namespace
