// Three vantrell-backend processes on one PostgreSQL behind the sample haproxy config: parallel
// purchases, receipt redemptions and daily-gift claims spread over the instances stay exact.
#include <httplib.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>

#include <atomic>
#include <thread>

#include "RawConnection.hpp"
#include "support/BackendProcess.hpp"
#include "support/TestBackend.hpp"

namespace backendtest {
namespace {

using pb::ErrorCode;

// Three instances on one PostgreSQL behind the sample proxy config, on this run's ports.
class BackendScaleOutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(kHaproxy, X_OK) != 0) GTEST_SKIP() << "haproxy is not installed (scripts/setup installs it)";
    db = std::make_unique<TestDatabase>("postgres");
    VANTRELL_NEED_DATABASE(*db);
    dir = std::filesystem::temp_directory_path() / ("vantrell-backend-scale-" + RandomHex());
    std::filesystem::create_directories(dir);
    config = nlohmann::json::parse(ReadFile(SourceDir() + "/assets/backend/title.json"));
    config["secrets"] = {{"storePublicKey", StoreKeys().publicKey}, {"idPepper", "pepper"}};
    config["trustedProxies"] = {"127.0.0.1"};
    proxyConfig = ReadFile(SourceDir() + "/assets/backend/haproxy.cfg");
  }
  void TearDown() override {
    proxy.reset();
    instances.clear();
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }
  std::string InstanceLog(int i) const { return (dir / ("backend" + std::to_string(i) + ".log")).string(); }
  void Start() {
    const std::string configPath = (dir / "title.json").string();
    std::ofstream(configPath) << config.dump(2);
    std::vector<int> ports;
    for (int i = 0; i < 3; ++i) {
      instances.push_back(std::make_unique<BackendProcess>(
          std::vector<std::string>{"--listen", "127.0.0.1:0", "--config", configPath, "--db", db->url()},
          std::vector<std::string>{std::string("VANTRELL_BACKEND_SERVER_CREDENTIAL=") + kServerCredential},
          InstanceLog(i)));
      ports.push_back(instances.back()->WaitForPort());
      ASSERT_GT(ports.back(), 0) << ReadFile(InstanceLog(i));
    }
    proxyPort = FreePort();
    std::ofstream(dir / "haproxy.cfg") << ProxyConfigFor(proxyConfig, proxyPort, ports);
    proxy = std::make_unique<Proxy>((dir / "haproxy.cfg").string(), (dir / "haproxy.log").string());
    ASSERT_TRUE(proxy->started());
    // The proxy is up once a call goes through it.
    httplib::Client c("127.0.0.1", proxyPort);
    c.set_connection_timeout(1, 0);
    bool up = false;
    for (int i = 0; i < 300 && !up; ++i) {
      auto r = Post(c, "/server/GetServerTime", "{}", "");
      up = r && r->status == 200;
      if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(up) << ReadFile((dir / "haproxy.log").string());
  }
  httplib::Result Post(httplib::Client& c, const std::string& path, const std::string& body,
                       const std::string& ticket) {
    httplib::Headers h;
    if (path.rfind("/server/", 0) == 0)
      h.emplace(std::string(pb::kServerCredentialHeader), kServerCredential);
    else if (!ticket.empty())
      h.emplace(std::string(pb::kSessionTicketHeader), ticket);
    return c.Post(path.c_str(), h, body, "application/json");
  }

  std::unique_ptr<TestDatabase> db;
  std::filesystem::path dir;
  nlohmann::json config;
  std::string proxyConfig;
  std::vector<std::unique_ptr<BackendProcess>> instances;
  std::unique_ptr<Proxy> proxy;
  int proxyPort = 0;
};

TEST_F(BackendScaleOutTest, ThreeInstancesBehindAProxyKeepMoneyExact) {
  // Many calls from one address here: no rate limit in the way, neither the proxy's nor the instances'.
  config["limits"]["ratePerSecond"] = 100000;
  config["limits"]["rateBurst"] = 100000;
  Replace(proxyConfig, "sc0_http_req_rate gt 60", "sc0_http_req_rate gt 1000000");
  Start();
  auto post = [&](httplib::Client& c, const std::string& path, const std::string& body, const std::string& ticket) {
    return Post(c, path, body, ticket);
  };
  httplib::Client c("127.0.0.1", proxyPort);

  constexpr int kPlayers = 4, kThreads = 8, kAffordable = 10;
  std::vector<pb::LoginResult> players;
  for (int p = 0; p < kPlayers; ++p) {
    auto r = post(c, "/client/LoginWithCustomId",
                  pb::EncodeBody(pb::LoginWithCustomIdRequest{"VANTRELL", true, "scale-" + std::to_string(p), {}}), "");
    ASSERT_TRUE(r && r->status == 200);
    players.push_back(pb::DecodeBody<pb::LoginResult>(r->body));
    auto g =
        post(c, "/server/AddUserVirtualCurrency",
             pb::EncodeBody(pb::AddUserVirtualCurrencyRequest{players.back().playerId, "VC", kAffordable * 500}), "");
    ASSERT_TRUE(g && g->status == 200) << (g ? g->body : "");
  }
  // The one who redeems the shared receipt and claims the gift buys nothing, so the sums stay simple.
  auto collectorLogin = post(c, "/client/LoginWithCustomId",
                             pb::EncodeBody(pb::LoginWithCustomIdRequest{"VANTRELL", true, "collector", {}}), "");
  ASSERT_TRUE(collectorLogin && collectorLogin->status == 200);
  const auto collector = pb::DecodeBody<pb::LoginResult>(collectorLogin->body);
  const std::string sharedOrder = pb::StoreReceipt::MakePayload({"SHARED-" + RandomHex(), "coin_500", 1});
  const std::string sharedSignature = pb::StoreReceipt::Sign(StoreKeys().secretKey, sharedOrder);

  std::atomic<int> bought{0}, broke{0}, redeemed{0}, replayed{0}, gifts{0}, notReady{0}, other{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      httplib::Client own("127.0.0.1", proxyPort);
      auto count = [&](const httplib::Result& r, std::atomic<int>& ok, std::atomic<int>& refused, ErrorCode why) {
        if (r && r->status == 200)
          ++ok;
        else if (r && pb::DecodeError(r->body, r->status).Is(why))
          ++refused;
        else
          ++other;
      };
      for (int round = 0; round < 3; ++round)
        for (const auto& p : players)
          count(post(own, "/client/PurchaseItem", pb::EncodeBody(pb::PurchaseItemRequest{"1.0", "grafiti", "VC", 500}),
                     p.sessionTicket),
                bought, broke, ErrorCode::InsufficientFunds);
      count(post(own, "/client/RedeemStoreReceipt",
                 pb::EncodeBody(pb::RedeemStoreReceiptRequest{sharedOrder, sharedSignature}), collector.sessionTicket),
            redeemed, replayed, ErrorCode::ReceiptAlreadyRedeemed);
      count(post(own, "/client/PurchaseItem", pb::EncodeBody(pb::PurchaseItemRequest{"1.0", "vc_dg", "VC", 0}),
                 collector.sessionTicket),
            gifts, notReady, ErrorCode::GiftNotReady);
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(other.load(), 0);
  EXPECT_EQ(bought.load(), kPlayers * kAffordable);
  EXPECT_EQ(broke.load(), kThreads * 3 * kPlayers - kPlayers * kAffordable);
  EXPECT_EQ(redeemed.load(), 1);
  EXPECT_EQ(replayed.load(), kThreads - 1);
  EXPECT_EQ(gifts.load(), 1);
  EXPECT_EQ(notReady.load(), kThreads - 1);

  // Every instance took part, and the accounts add up whichever instance served each call.
  for (int i = 0; i < 3; ++i)
    EXPECT_NE(ReadFile(InstanceLog(i)).find("/client/PurchaseItem 200"), std::string::npos)
        << "instance " << i << " served no purchase";
  auto check = sb::OpenDatabase(db->url());
  check->Transact([&](sb::SqlTransaction& tx) {
    auto r = tx.Exec(
        "SELECT p.vc_balance, COALESCE((SELECT SUM(delta) FROM ledger l WHERE l.player_id = p.id), 0), "
        "(SELECT COUNT(*) FROM inventory i WHERE i.player_id = p.id) FROM players p");
    ASSERT_EQ(r.size(), static_cast<std::size_t>(kPlayers + 1));
    std::int64_t total = 0, items = 0;
    for (std::size_t i = 0; i < r.size(); ++i) {
      EXPECT_GE(r.Int(i, 0), 0);
      EXPECT_EQ(r.Int(i, 0), r.Int(i, 1));
      total += r.Int(i, 0);
      items += r.Int(i, 2);
    }
    EXPECT_EQ(items, kPlayers * kAffordable);
    EXPECT_EQ(total, 500 + 100);  // every buyer spent all; the collector holds the receipt's and the gift's coins
    EXPECT_EQ(tx.Exec("SELECT COUNT(*) FROM receipts").Int(0, 0), 1);
  });
}

TEST_F(BackendScaleOutTest, TheProxyHoldsEachClientToOneClientsRateAndConnections) {
  Start();
  // One client calling as fast as it can: through three instances it gets what one instance would
  // give it (a burst of 60, and then 20 a second), not three times that.
  httplib::Client c("127.0.0.1", proxyPort);
  constexpr int kCalls = 300;
  int served = 0, limited = 0, other = 0;
  const auto started = std::chrono::steady_clock::now();
  for (int i = 0; i < kCalls; ++i) {
    auto r = Post(c, "/client/ValidateSession", "{}", "no-such-ticket");
    if (r && pb::DecodeError(r->body, r->status).Is(ErrorCode::InvalidSessionTicket))
      ++served;
    else if (r && r->status == 429 && pb::DecodeError(r->body, r->status).Is(ErrorCode::RateLimited))
      ++limited;
    else
      ++other;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_EQ(other, 0);
  EXPECT_GE(served, 50);  // 60, less what the start-up's own calls from this address took
  EXPECT_LE(served, 60 + static_cast<int>(20 * seconds) + 1) << "served " << served << " in " << seconds << " s";
  EXPECT_EQ(served + limited, kCalls);

  // Another client has its own allowance.
  httplib::Client neighbour("127.0.0.1", proxyPort);
  neighbour.set_interface("127.0.0.2");
  auto r = Post(neighbour, "/client/ValidateSession", "{}", "no-such-ticket");
  ASSERT_TRUE(r);
  EXPECT_TRUE(pb::DecodeError(r->body, r->status).Is(ErrorCode::InvalidSessionTicket)) << r->body;

  // One address holding connections open gets 64 of them; the others are not kept from the instances.
  std::vector<std::unique_ptr<RawConnection>> held;
  for (int i = 0; i < 100; ++i) held.push_back(std::make_unique<RawConnection>("127.0.0.3", proxyPort));
  // The last one is closed by the proxy once it is counted; the ones before it are decided by then.
  // The wait is generous: under a full parallel test run the proxy can take seconds to get to it.
  ASSERT_TRUE(held.back()->ok());
  EXPECT_TRUE(held.back()->Readable(20000));
  int closed = 0;
  for (auto& h : held) closed += h->Readable(10) && h->ReadAll(10).empty();
  EXPECT_EQ(closed, 100 - 64);
  httplib::Client after("127.0.0.1", proxyPort);
  after.set_interface("127.0.0.4");
  after.set_read_timeout(5, 0);
  auto served2 = Post(after, "/server/GetServerTime", "{}", "");
  ASSERT_TRUE(served2);
  EXPECT_EQ(served2->status, 200);
}

}  // namespace
}  // namespace backendtest
