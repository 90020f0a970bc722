// The client library: results on the App's main thread in frame phase 1, the held-back calls of a
// login in flight, error reports, and both transports (in process and HTTP to the real program).
#include <thread>

#include "engine/App.hpp"
#include "platform/backend/BackendClient.hpp"
#include "platform/backend/HttpBackendTransport.hpp"
#include "platform/backend/InProcessBackendTransport.hpp"
#include "server/backend/EmbeddedBackend.hpp"
#include "support/BackendProcess.hpp"
#include "support/QuietConfig.hpp"
#include "support/TestBackend.hpp"

namespace backendtest {
namespace {

using pb::ErrorCode;
using platform::BackendClient;

// Runs the backend client inside real App frames and checks which callbacks come, in what order
// and with which error code. In the fixture's tests a call goes from the client to the in-process
// transport, whose lambda hands it to the harness's service; the result reaches its callback in a
// later Step. The two free tests build their own App: one opens the embedded backend twice on the
// same folder, the other talks over HTTP to a child process. Callbacks are expected only while the
// App is stepped, so tests either count Steps or go through StepUntil.
engine::AppConfig Quiet() { return testing_support::QuietConfig(); }

pb::LoginWithCustomIdRequest LoginRequest(const std::string& id) {
  return {"VANTRELL", true, id, {true, true, true, true, true}};
}

// Steps the App until `done` holds (bounded).
template <class F>
bool StepUntil(engine::App& app, F done, std::chrono::seconds deadline = std::chrono::seconds(30)) {
  // The steady clock keeps a change of the system time from cutting the wait short or stretching
  // it.
  const auto end = std::chrono::steady_clock::now() + deadline;
  // The condition is tested before the deadline: one that already holds returns true without a
  // Step, and one met by the very last Step still counts.
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    app.Step(1.0f / 60);
    // The pause leaves time for other threads and for the child process, whose replies do not
    // depend on how often the App is stepped.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class BackendClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db = std::make_unique<TestDatabase>("sqlite");
    core = std::make_unique<CoreHarness>(db->url());
    app = std::make_unique<engine::App>(Quiet());
    scope = std::make_unique<engine::App::Scope>(*app);
    // The transport's lambda keeps this raw pointer, so `core` has to outlive `app`. TearDown
    // drops the App first, and the members are declared in an order whose reverse destruction
    // agrees with it.
    auto* service = &core->service;
    client =
        &app->AddService<BackendClient>(*app, std::make_unique<platform::InProcessBackendTransport>(
                                                  [service](const pb::BackendCall& c) { return service->Handle(c); }));
  }
  void TearDown() override {
    // The scope refers to the App and therefore ends before it. Resetting an empty pointer does
    // nothing, so a test that has already dropped both still tears down normally.
    scope.reset();
    app.reset();
  }
  std::unique_ptr<TestDatabase> db;
  std::unique_ptr<CoreHarness> core;
  std::unique_ptr<engine::App> app;
  std::unique_ptr<engine::App::Scope> scope;
  // Owned by the App's services; it dangles as soon as `app` is reset.
  BackendClient* client = nullptr;
};

TEST_F(BackendClientTest, ResultsArriveOnTheMainThreadInTheNextFrameInOrder) {
  EXPECT_EQ(app->GetService<BackendClient>(), client);
  std::vector<std::string> order;
  const auto mainThread = std::this_thread::get_id();
  // Starts true and is only ever and-ed, so a wrong thread or a delivery outside the frame cannot
  // be hidden by a later good one.
  bool inFrame = true;
  client->LoginWithCustomId(
      LoginRequest("client-1"),
      [&](const pb::LoginResult& r) {
        order.push_back("login " + std::string(r.newlyCreated ? "new" : "old"));
        inFrame = inFrame && app->inFrame() && std::this_thread::get_id() == mainThread;
      },
      [&](const pb::BackendError& e) { order.push_back("login error " + e.Report()); });
  // Asked for alongside the login: held until it ends, then sent with its ticket.
  client->GetServerTime(
      {}, [&](const pb::GetServerTimeResult& t) { order.push_back(t.ticks > 0 ? "time" : "time 0"); },
      [&](const pb::BackendError& e) { order.push_back("time error " + e.Report()); });
  EXPECT_TRUE(order.empty());  // never inside the call
  // One frame brings the login alone. The time request needs its ticket, so it goes out afterwards
  // and its result takes a second frame.
  app->Step(1.0f / 60);
  ASSERT_EQ(order.size(), 1u);
  EXPECT_EQ(order[0], "login new");
  EXPECT_TRUE(client->loggedIn());
  app->Step(1.0f / 60);
  ASSERT_EQ(order.size(), 2u);
  EXPECT_EQ(order[1], "time");
  EXPECT_TRUE(inFrame);

  client->GetCatalogItems(
      {"1.0"},
      [&](const pb::GetCatalogItemsResult& c) { order.push_back("catalog " + std::to_string(c.catalog.size())); }, {});
  client->GetUserInventory(
      {},
      [&](const pb::GetUserInventoryResult& i) { order.push_back("VC " + std::to_string(i.virtualCurrency.at("VC"))); },
      {});
  // With the ticket at hand neither request waits for the other, so both results come in this one
  // frame, in the order of the calls.
  app->Step(1.0f / 60);
  // Skips the two entries checked above, "login new" and "time". The error callbacks are empty, so
  // a failed call would show up here as a missing entry.
  EXPECT_EQ(std::vector<std::string>(order.begin() + 2, order.end()), (std::vector<std::string>{"catalog 19", "VC 0"}));
}

TEST_F(BackendClientTest, ErrorsComeToTheErrorCallbackWithAReportWithoutTheTicket) {
  std::vector<pb::BackendError> errors;
  // One list collects the errors of the whole test; the expected size grows from 1 to 2 to 4, and
  // each index belongs to one particular call.
  auto keep = [&](const pb::BackendError& e) { errors.push_back(e); };
  client->GetUserInventory(
      {}, [](const pb::GetUserInventoryResult&) { ADD_FAILURE() << "not logged in yet"; }, keep);
  // No login is in flight, so the call is not held back: its refusal is there after a single
  // frame.
  app->Step(1.0f / 60);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].Is(ErrorCode::InvalidSessionTicket));

  pb::LoginResult login;
  client->LoginWithCustomId(
      LoginRequest("client-2"), [&](const pb::LoginResult& r) { login = r; }, keep);
  // A new account starts with 0 VC, so a price of 1200 cannot be paid. The call is held behind the
  // login and thus fails for lack of coins, not for lack of a ticket.
  client->PurchaseItem(
      {"1.0", "anubis", "VC", 1200}, [](const pb::PurchaseItemResult&) { ADD_FAILURE() << "no coins"; }, keep);
  StepUntil(*app, [&] { return errors.size() == 2; });
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[1].code, 1059);
  const std::string report = BackendClient::ErrorReport(errors[1]);
  EXPECT_NE(report.find("1059"), std::string::npos);
  // The login ended before the purchase was sent, so its ticket is filled in by now. An empty one
  // would be found at position 0 and fail the check too.
  EXPECT_EQ(report.find(login.sessionTicket), std::string::npos);

  // A failed login holds no ticket; operations waiting on it fail too.
  client->Logout();
  client->LoginWithCustomId({"WRONG", true, "x", {}}, {}, keep);
  // Held behind the login that is about to fail. The login's own error comes first, then this one,
  // which has no ticket to go out with.
  client->ValidateSession({}, {}, keep);
  StepUntil(*app, [&] { return errors.size() == 4; });
  ASSERT_EQ(errors.size(), 4u);
  EXPECT_TRUE(errors[2].Is(ErrorCode::TitleMismatch));
  EXPECT_TRUE(errors[3].Is(ErrorCode::InvalidSessionTicket));
}

TEST_F(BackendClientTest, ADestroyedClientDropsLateReplies) {
  bool called = false;
  client->LoginWithCustomId(
      LoginRequest("client-3"), [&](const pb::LoginResult&) { called = true; },
      [&](const pb::BackendError&) { called = true; });
  // The App goes with its services before the next frame delivers anything.
  scope.reset();
  // Destroys the client while the login is still unanswered. The callbacks write to `called`,
  // which lives on the test's stack and outlasts the App.
  app.reset();
  EXPECT_FALSE(called);
}

TEST(BackendClientEmbeddedTest, TheEmbeddedBackendKeepsItsAccountsAndSecretsInTheDataFolder) {
  const auto dir = std::filesystem::temp_directory_path() / ("vantrell-backend-embedded-" + RandomHex());
  const std::string config = SourceDir() + "/assets/backend/title.json";
  std::string playerId, secret;
  // The first pass creates secrets, database and account; the second opens the same folder and
  // must find all three again. The App is local to the pass, so it is gone before the next Open.
  for (int run = 0; run < 2; ++run) {
    auto embedded = sb::EmbeddedBackend::Open(config, dir);
    if (run == 0) secret = embedded.signInSecret;
    EXPECT_EQ(embedded.signInSecret, secret);  // the same secrets on the next start
    engine::App app(Quiet());
    engine::App::Scope scope(app);
    auto service = embedded.service;
    auto& client =
        app.AddService<BackendClient>(app, std::make_unique<platform::InProcessBackendTransport>(
                                               [service](const pb::BackendCall& c) { return service->Handle(c); }));
    std::optional<pb::LoginResult> login;
    // The clock gives microseconds and the code takes whole seconds: 1,700,000,000,000,000 becomes
    // 1,700,000,000, and 60 more puts the time one minute ahead.
    const std::string code =
        pb::SignInCode::Mint(embedded.signInSecret, "local-user", "Local", sb::SystemUnixMicros() / 1000000 + 60);
    client.LoginWithSignIn(
        {"VANTRELL", true, code, {}}, [&](const pb::LoginResult& r) { login = r; },
        [](const pb::BackendError& e) { ADD_FAILURE() << e.Report(); });
    // Fatal on failure, because the lines below read through the optional.
    ASSERT_TRUE(StepUntil(app, [&] { return login.has_value(); }));
    EXPECT_EQ(login->newlyCreated, run == 0);
    if (run == 0) playerId = login->playerId;
    EXPECT_EQ(login->playerId, playerId);
  }
  EXPECT_EQ(std::filesystem::status(dir / "backend-secrets.json").permissions() & std::filesystem::perms::others_read,
            std::filesystem::perms::none);
  // A damaged secrets file beside a database of accounts is refused, not silently replaced:
  // new keys would cut every player off from his account.
  std::ofstream(dir / "backend-secrets.json", std::ios::trunc) << "{";
  // The stream above is a temporary that closes at the end of its statement, so the damaged text
  // is on disk before Open reads it.
  EXPECT_THROW(sb::EmbeddedBackend::Open(config, dir), std::runtime_error);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

TEST(BackendClientHttpTest, TalksToTheRealProgramAndReportsAnUnreachableOne) {
  const auto dir = std::filesystem::temp_directory_path() / ("vantrell-backend-client-" + RandomHex());
  std::filesystem::create_directories(dir);
  auto j = nlohmann::json::parse(ReadFile(SourceDir() + "/assets/backend/title.json"));
  std::ofstream(dir / "title.json") << j.dump();
  // Port 0 lets the system pick a free one, so parallel runs do not collide; WaitForPort then
  // tells which it was.
  BackendProcess proc({"--listen", "127.0.0.1:0", "--config", (dir / "title.json").string(), "--db",
                       "sqlite:" + (dir / "backend.db").string()},
                      {}, (dir / "log.txt").string());
  const int port = proc.WaitForPort();
  ASSERT_GT(port, 0) << ReadFile((dir / "log.txt").string());

  engine::App app(Quiet());
  engine::App::Scope scope(app);
  auto& client =
      app.AddService<BackendClient>(app, std::make_unique<platform::HttpBackendTransport>("127.0.0.1", port));
  std::optional<pb::LoginResult> login;
  std::optional<pb::GetLeaderboardResult> board;
  std::vector<pb::BackendError> errors;
  auto keep = [&](const pb::BackendError& e) { errors.push_back(e); };
  client.LoginWithCustomId(
      LoginRequest("http-client"), [&](const pb::LoginResult& r) { login = r; }, keep);
  client.UpdatePlayerStatistics({{{"HighScore", 4}, {"Montly", 4}}}, {}, keep);
  client.PurchaseItem({"1.0", "vc_dg", "VC", 0}, {}, keep);
  client.PurchaseItem({"1.0", "vc_dg", "VC", 0}, {}, keep);  // the second gift is refused
  // The one expected error belongs to the last call of the batch, so the leaderboard is asked for
  // only after the score has been handed over.
  ASSERT_TRUE(StepUntil(app, [&] { return login.has_value() && errors.size() >= 1; })) << errors.size();
  client.GetLeaderboard(
      {"HighScore", 0, 50}, [&](const pb::GetLeaderboardResult& r) { board = r; }, keep);
  ASSERT_TRUE(StepUntil(app, [&] { return board.has_value(); }));
  EXPECT_TRUE(login->newlyCreated);
  ASSERT_EQ(board->leaderboard.size(), 1u);
  EXPECT_EQ(board->leaderboard[0].statValue, 4);
  // Still one error: the statistics update, the first gift and the leaderboard query all went
  // through.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].Is(ErrorCode::GiftNotReady));

  proc.Signal(SIGTERM);
  // Waits until the process has ended, so that the next call finds no listener on the port and
  // fails to connect.
  EXPECT_EQ(proc.Wait(), 0);
  client.ValidateSession({}, {}, keep);
  ASSERT_TRUE(StepUntil(app, [&] { return errors.size() == 2; }));
  EXPECT_TRUE(errors[1].Is(ErrorCode::ConnectionFailed)) << errors[1].Report();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
}  // namespace backendtest
