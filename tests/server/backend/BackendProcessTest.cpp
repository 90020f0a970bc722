// The real vantrell-backend program over HTTP on 127.0.0.1: end to end, bad start-ups, a clean stop
// and a hard kill in the middle of purchases.
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <thread>

#include "support/BackendProcess.hpp"
#include "support/TestBackend.hpp"

namespace backendtest {
namespace {

using pb::ErrorCode;

// Runs the backend as a child process and talks to it over loopback HTTP, or watches it refuse to
// start. SetUp writes a config into a fresh temporary directory; Start launches the program with
// it on port 0 and keeps the port the system chose, which clients made afterwards use. The tests
// then judge the answers, the exit status, the log file and, after a kill, the database rows
// themselves.
class BackendProcessTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    db = std::make_unique<TestDatabase>(GetParam());
    VANTRELL_NEED_DATABASE(*db);
    dir = std::filesystem::temp_directory_path() / ("vantrell-backend-proc-" + RandomHex());
    std::filesystem::create_directories(dir);
    auto j = nlohmann::json::parse(ReadFile(SourceDir() + "/assets/backend/title.json"));
    // The whole secrets object is replaced, so the process checks sign-ins and receipts against
    // the tests' own keys. The server credential is not among them; Start passes it in the
    // environment.
    j["secrets"] = {{"signInSecret", kSignInSecret}, {"storePublicKey", StoreKeys().publicKey}, {"idPepper", "pepper"}};
    // High limits keep the purchase flood of the kill test from being refused for its rate.
    j["limits"]["ratePerSecond"] = 100000;
    j["limits"]["rateBurst"] = 100000;
    configPath = (dir / "title.json").string();
    // The temporary stream is closed at the end of the statement, so the file is complete before a
    // process reads it.
    std::ofstream(configPath) << j.dump(2);
    logPath = (dir / "backend.log").string();
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::unique_ptr<BackendProcess> Start(std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"--listen", "127.0.0.1:0", "--config", configPath, "--db", db->url()};
    args.insert(args.end(), extra.begin(), extra.end());
    auto p = std::make_unique<BackendProcess>(
        args, std::vector<std::string>{std::string("VANTRELL_BACKEND_SERVER_CREDENTIAL=") + kServerCredential},
        logPath);
    // Each start overwrites port, so a client built before a restart still points to the old
    // process.
    port = p->WaitForPort();
    // EXPECT, because the fatal ASSERT macros return without a value and cannot be used in a
    // function that returns one.
    EXPECT_GT(port, 0) << ReadFile(logPath);
    return p;
  }
  httplib::Result Post(httplib::Client& c, const std::string& path, const std::string& body,
                       const std::string& ticket = {}, const std::string& credential = {}) {
    // An empty ticket or credential sends no header at all, which the 401 cases rely on. The
    // Result is false when no HTTP answer came, so it must be tested before its status or body is
    // read.
    httplib::Headers h;
    if (!ticket.empty()) h.emplace(std::string(pb::kSessionTicketHeader), ticket);
    if (!credential.empty()) h.emplace(std::string(pb::kServerCredentialHeader), credential);
    return c.Post(path.c_str(), h, body, "application/json");
  }
  pb::LoginResult Login(httplib::Client& c, const std::string& id) {
    pb::LoginWithCustomIdRequest r{"VANTRELL", true, id, {true, true, true, true, true}};
    auto res = Post(c, "/client/LoginWithCustomId", pb::EncodeBody(r));
    EXPECT_TRUE(res && res->status == 200);
    return pb::DecodeBody<pb::LoginResult>(res ? res->body : "", pb::ErrorCode::MalformedResponse);
  }

  std::unique_ptr<TestDatabase> db;
  std::filesystem::path dir;
  std::string configPath, logPath;
  int port = 0;
};

TEST_P(BackendProcessTest, ServesTheOperationsOverHttpAndLogsNoSecrets) {
  auto proc = Start();
  httplib::Client c("127.0.0.1", port);
  const std::string customId = "e2e-custom-id-" + RandomHex();
  const auto login = Login(c, customId);
  EXPECT_TRUE(login.newlyCreated);
  auto grant =
      Post(c, "/server/AddUserVirtualCurrency",
           pb::EncodeBody(pb::AddUserVirtualCurrencyRequest{login.playerId, "VC", 1000}), "", kServerCredential);
  ASSERT_TRUE(grant);
  EXPECT_EQ(grant->status, 200) << grant->body;
  auto bought = Post(c, "/client/PurchaseItem", pb::EncodeBody(pb::PurchaseItemRequest{"1.0", "pixel", "VC", 500}),
                     login.sessionTicket);
  ASSERT_TRUE(bought);
  EXPECT_EQ(pb::DecodeBody<pb::PurchaseItemResult>(bought->body).balance, 500);
  const std::string payload = pb::StoreReceipt::MakePayload({"ORDER-" + RandomHex(), "coin_500", 1});
  auto redeemed = Post(
      c, "/client/RedeemStoreReceipt",
      pb::EncodeBody(pb::RedeemStoreReceiptRequest{payload, pb::StoreReceipt::Sign(StoreKeys().secretKey, payload)}),
      login.sessionTicket);
  ASSERT_TRUE(redeemed);
  EXPECT_EQ(redeemed->status, 200) << redeemed->body;

  // Every refusal is the error shape, also the ones the HTTP layer makes by itself.
  struct Case {
    std::string path, body;
    int status;
    ErrorCode code;
  };
  // Sent with neither ticket nor credential. The two oversized bodies, 20000 bytes and 2 << 20 =
  // 2097152 bytes, must get the same status and code, though the first is only a little above 16
  // KiB.
  const Case cases[] = {
      {"/client/GetUserInventory", "{}", 401, ErrorCode::InvalidSessionTicket},
      {"/client/LoginWithCustomId", "{not json", 400, ErrorCode::InvalidRequest},
      {"/client/Nothing", "{}", 404, ErrorCode::UnknownOperation},
      {"/elsewhere", "{}", 404, ErrorCode::UnknownOperation},
      {"/client/LoginWithCustomId", std::string(20000, ' '), 413, ErrorCode::RequestTooLarge},
      {"/client/LoginWithCustomId", std::string(2 << 20, 'x'), 413, ErrorCode::RequestTooLarge},
      {"/server/GetServerTime", "{}", 401, ErrorCode::InvalidServerCredential},
  };
  for (const auto& k : cases) {
    auto res = Post(c, k.path, k.body);
    ASSERT_TRUE(res) << k.path;
    EXPECT_EQ(res->status, k.status) << k.path;
    EXPECT_TRUE(pb::DecodeError(res->body, res->status).Is(k.code)) << k.path << ": " << res->body;
  }
  // A known operation by another method is 405 naming POST; an unknown path is 404 whatever the method.
  auto get = c.Get("/client/GetServerTime");
  ASSERT_TRUE(get);
  EXPECT_EQ(get->status, 405);
  EXPECT_EQ(get->get_header_value("Allow"), "POST");
  EXPECT_TRUE(pb::DecodeError(get->body, get->status).Is(ErrorCode::InvalidRequest)) << get->body;
  auto elsewhere = c.Get("/elsewhere");
  ASSERT_TRUE(elsewhere);
  EXPECT_EQ(elsewhere->status, 404);
  EXPECT_TRUE(pb::DecodeError(elsewhere->body, elsewhere->status).Is(ErrorCode::UnknownOperation));

  proc->Signal(SIGTERM);
  EXPECT_EQ(proc->Wait(), 0);
  // Read only after the process has ended, so no line is still to come. The check for a served
  // purchase also proves that the log has content; an empty log would pass the search for secrets.
  const std::string log = ReadFile(logPath);
  EXPECT_NE(log.find("/client/PurchaseItem 200"), std::string::npos) << log;
  for (const std::string& secret :
       {login.sessionTicket, customId, std::string(kServerCredential), payload, login.playerId})
    EXPECT_EQ(log.find(secret), std::string::npos) << "log holds " << secret;
}

TEST_P(BackendProcessTest, TheMetricsEndpointCountsRequestsByOperationAndStatus) {
  auto j = nlohmann::json::parse(ReadFile(configPath));
  j["metrics"] = {{"listen", "127.0.0.1:0"}};
  std::ofstream(configPath) << j.dump(2);
  auto proc = Start();
  const auto at = proc->output().find("metrics on 127.0.0.1:");
  ASSERT_NE(at, std::string::npos) << proc->output();
  const int metricsPort = std::atoi(proc->output().c_str() + at + std::string("metrics on 127.0.0.1:").size());
  ASSERT_GT(metricsPort, 0);
  httplib::Client c("127.0.0.1", port);
  Login(c, "metrics-" + RandomHex());
  Post(c, "/client/GetUserInventory", "{}", "no-such-ticket");
  Post(c, "/client/GetUserInventory", "{}", "no-such-ticket");
  c.Get("/elsewhere");
  // Not on the public port.
  auto publicScrape = c.Get("/metrics");
  ASSERT_TRUE(publicScrape);
  EXPECT_EQ(publicScrape->status, 404);

  httplib::Client m("127.0.0.1", metricsPort);
  auto scrape = m.Get("/metrics");
  ASSERT_TRUE(scrape);
  ASSERT_EQ(scrape->status, 200);
  EXPECT_EQ(scrape->get_header_value("Content-Type"), "text/plain; version=0.0.4");
  for (const std::string line : {
           R"(vantrell_backend_requests_total{operation="/client/LoginWithCustomId",status="200"} 1)",
           R"(vantrell_backend_requests_total{operation="/client/GetUserInventory",status="401"} 2)",
           R"(vantrell_backend_requests_total{operation="none",status="404"} 2)",
           R"(vantrell_backend_request_duration_seconds_bucket{operation="/client/GetUserInventory",le="+Inf"} 2)",
           R"(vantrell_backend_request_duration_seconds_count{operation="/client/LoginWithCustomId"} 1)",
           "vantrell_backend_database_errors_total 0",
           "# TYPE vantrell_backend_request_duration_seconds histogram",
           "process_cpu_seconds_total ",
       })
    EXPECT_NE(scrape->body.find(line), std::string::npos) << line << "\n" << scrape->body.substr(0, 3000);
  auto other = m.Get("/elsewhere");
  ASSERT_TRUE(other);
  EXPECT_EQ(other->status, 404);
}

TEST_P(BackendProcessTest, BadConfigAndBusyPortAreClearErrors) {
  std::ofstream(dir / "bad.json") << R"({"titleId": 5})";
  BackendProcess bad({"--listen", "127.0.0.1:0", "--config", (dir / "bad.json").string(), "--db", db->url()}, {},
                     logPath);
  EXPECT_EQ(bad.Wait(), 1);
  EXPECT_NE(ReadFile(logPath).find("config: titleId must be a string"), std::string::npos) << ReadFile(logPath);

  BackendProcess missing({"--listen", "127.0.0.1:0", "--config", (dir / "none.json").string(), "--db", db->url()}, {},
                         logPath);
  EXPECT_EQ(missing.Wait(), 1);
  EXPECT_NE(ReadFile(logPath).find("cannot read"), std::string::npos);

  BackendProcess badDb({"--listen", "127.0.0.1:0", "--config", configPath, "--db", "mysql://x"}, {}, logPath);
  EXPECT_EQ(badDb.Wait(), 1);

  // Hold a port, then ask for it.
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  // The zeroed address asks for port 0, so bind picks a free port and getsockname tells which. The
  // socket must stay open until busy has ended, or the port would be free again.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(s, 1), 0);
  socklen_t len = sizeof addr;
  getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  const std::string held = "127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
  BackendProcess busy({"--listen", held, "--config", configPath, "--db", db->url()}, {}, logPath);
  EXPECT_EQ(busy.Wait(), 1);
  EXPECT_NE(ReadFile(logPath).find("cannot listen on " + held), std::string::npos) << ReadFile(logPath);
  close(s);

  // Nor may a second backend share the port of a running one.
  auto first = Start();
  // The plain socket above does not set SO_REUSEPORT, so it blocks any other bind. Two backends
  // that both set that option could share a port, which only this case would show.
  const std::string taken = "127.0.0.1:" + std::to_string(port);
  BackendProcess second({"--listen", taken, "--config", configPath, "--db", db->url()}, {}, logPath);
  EXPECT_EQ(second.Wait(), 1);
  EXPECT_NE(ReadFile(logPath).find("cannot listen on " + taken), std::string::npos);
}

// Buyers keep the process busy until SIGKILL ends it mid-work; a new process on the same database
// must then show each purchase either whole or not at all.
TEST_P(BackendProcessTest, AKilledProcessRestartsWithBalancesMatchingInventories) {
  constexpr int kPlayers = 6;
  // Enough for 2000 purchases at 500 each, while the kill is due after about 150 answers in all,
  // so no buyer runs out of coins first.
  constexpr std::int64_t kGrant = 1000000;
  std::vector<pb::LoginResult> players;
  {
    auto proc = Start();
    httplib::Client c("127.0.0.1", port);
    for (int i = 0; i < kPlayers; ++i) {
      players.push_back(Login(c, "killed-" + std::to_string(i)));
      auto g = Post(c, "/server/AddUserVirtualCurrency",
                    pb::EncodeBody(pb::AddUserVirtualCurrencyRequest{players.back().playerId, "VC", kGrant}), "",
                    kServerCredential);
      ASSERT_TRUE(g && g->status == 200);
    }
    std::atomic<int> done{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> buyers;
    for (int i = 0; i < kPlayers; ++i) {
      // i is copied because the loop changes it; the rest is shared by reference, so the threads
      // must be joined before this block ends.
      buyers.emplace_back([&, i] {
        httplib::Client own("127.0.0.1", port);
        own.set_connection_timeout(2);
        own.set_read_timeout(2);
        // Bounded: the process dies long before this count is reached.
        for (int n = 0; n < 5000 && !stop; ++n) {
          auto r = Post(own, "/client/PurchaseItem",
                        pb::EncodeBody(pb::PurchaseItemRequest{"1.0", "grafiti", "VC", 500}), players[i].sessionTicket);
          if (!r) break;
          ++done;
        }
      });
    }
    // If purchases stall, the wait ends after 60 seconds and the count check below fails, instead
    // of the test hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (done < 150 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // SIGKILL cannot be caught, so no shutdown code runs. The expected status 128 + 9 = 137
    // follows the shell's way of reporting death by a signal.
    proc->Signal(SIGKILL);
    EXPECT_EQ(proc->Wait(), 128 + SIGKILL);
    stop = true;
    for (auto& t : buyers) t.join();
    EXPECT_GE(done.load(), 150);
  }
  auto proc = Start();
  httplib::Client c("127.0.0.1", port);
  std::int64_t items = 0;
  for (const auto& p : players) {
    // The address difference gives the player's index and so the custom id of the first login: the
    // third entry gives killed-2, which must reach the same account.
    auto r = Post(c, "/client/GetUserInventory", "{}",
                  Login(c, "killed-" + std::to_string(&p - players.data())).sessionTicket);
    ASSERT_TRUE(r && r->status == 200);
    const auto inv = pb::DecodeBody<pb::GetUserInventoryResult>(r->body);
    std::int64_t spent = 0;
    for (const auto& item : inv.inventory) spent += item.unitPrice;
    // With 25 items at 500, spent is 12500 and the balance must be 987500. A purchase that took
    // coins without adding the item, or the reverse, breaks this.
    EXPECT_EQ(inv.virtualCurrency.at("VC"), kGrant - spent);
    items += static_cast<std::int64_t>(inv.inventory.size());
  }
  EXPECT_GE(items, 140);  // what was answered before the kill is there (a few more may have committed unanswered)
  // Underneath: each balance is the sum of its ledger, and each kept item has its ledger entry.
  auto check = sb::OpenDatabase(db->url());
  check->Transact([](sb::SqlTransaction& tx) {
    // Separate subqueries keep the figures apart: joining ledger and inventory would pair each
    // entry with each item, so 3 entries and 2 items would count as 6. COALESCE turns the NULL sum
    // of a player without ledger rows into 0.
    auto r = tx.Exec(
        "SELECT p.vc_balance, COALESCE((SELECT SUM(delta) FROM ledger l WHERE l.player_id = p.id), 0), "
        "(SELECT COUNT(*) FROM inventory i WHERE i.player_id = p.id), "
        "(SELECT COUNT(*) FROM ledger l WHERE l.player_id = p.id AND l.reason = 'purchase') FROM players p");
    // Six rows also show that the logins after the restart made no new accounts.
    EXPECT_EQ(r.size(), 6u);
    for (std::size_t i = 0; i < r.size(); ++i) {
      EXPECT_EQ(r.Int(i, 0), r.Int(i, 1));
      EXPECT_EQ(r.Int(i, 2), r.Int(i, 3));
    }
  });
}

INSTANTIATE_TEST_SUITE_P(Storage, BackendProcessTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace backendtest
