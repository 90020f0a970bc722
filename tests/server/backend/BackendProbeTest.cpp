// The real vantrell-backend program against a second round of hostile clients: trailer fields that
// pose as headers, idle connections that fill the server, NUL inside text, parallel logins past the
// session cap, names that look blank or like another, and sandbox receipts on a live backend. Each
// runs on SQLite and on PostgreSQL where storage takes part.
#include <httplib.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "RawConnection.hpp"
#include "support/BackendProcess.hpp"
#include "support/TestBackend.hpp"

namespace backendtest {
namespace {

using pb::ErrorCode;

class BackendProbeTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    db = std::make_unique<TestDatabase>(GetParam());
    VANTRELL_NEED_DATABASE(*db);
    dir = std::filesystem::temp_directory_path() / ("vantrell-backend-probe-" + RandomHex());
    std::filesystem::create_directories(dir);
    config = nlohmann::json::parse(ReadFile(SourceDir() + "/assets/backend/title.json"));
    config["secrets"] = {{"storePublicKey", StoreKeys().publicKey}, {"idPepper", "pepper"}};
    config["limits"]["ratePerSecond"] = 100000;
    config["limits"]["rateBurst"] = 100000;
    logPath = (dir / "backend.log").string();
  }
  void TearDown() override {
    proc.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  void Start() {
    const std::string configPath = (dir / "title.json").string();
    std::ofstream(configPath) << config.dump(2);
    proc = std::make_unique<BackendProcess>(
        std::vector<std::string>{"--listen", "127.0.0.1:0", "--config", configPath, "--db", db->url()},
        std::vector<std::string>{std::string("VANTRELL_BACKEND_SERVER_CREDENTIAL=") + kServerCredential}, logPath);
    port = proc->WaitForPort();
    ASSERT_GT(port, 0) << ReadFile(logPath);
  }
  httplib::Result Post(httplib::Client& c, const std::string& path, const std::string& body,
                       const std::string& ticket = {}) {
    httplib::Headers h;
    if (!ticket.empty()) h.emplace(std::string(pb::kSessionTicketHeader), ticket);
    return c.Post(path.c_str(), h, body, "application/json");
  }
  pb::LoginResult Login(httplib::Client& c, const std::string& id) {
    auto res =
        Post(c, "/client/LoginWithCustomId", pb::EncodeBody(pb::LoginWithCustomIdRequest{"VANTRELL", true, id, {}}));
    EXPECT_TRUE(res && res->status == 200) << (res ? res->body : "no answer");
    return pb::DecodeBody<pb::LoginResult>(res ? res->body : "", ErrorCode::MalformedResponse);
  }
  pb::BackendError ErrorFrom(const httplib::Result& res) {
    if (!res) return pb::BackendError::Make(ErrorCode::ConnectionFailed, "no answer");
    return pb::DecodeError(res->body, res->status);
  }
  // Waits (bounded) for the log to hold `text`.
  bool LogShows(const std::string& text, std::chrono::seconds deadline = std::chrono::seconds(30)) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end) {
      if (ReadFile(logPath).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  std::unique_ptr<TestDatabase> db;
  std::filesystem::path dir;
  nlohmann::json config;
  std::string logPath;
  std::unique_ptr<BackendProcess> proc;
  int port = 0;
};

// A chunked request whose trailer repeats a header field with another value.
std::string ChunkedWithTrailer(const std::string& path, const std::string& headers, const std::string& trailer) {
  return "POST " + path + " HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n" + headers +
         "\r\n2\r\n{}\r\n0\r\n" + trailer + "\r\n";
}

TEST_P(BackendProbeTest, TrailerFieldsChangeNothing) {
  config["limits"]["ratePerSecond"] = 0.001;
  config["limits"]["rateBurst"] = 4;
  config["trustedProxies"] = {"127.0.0.1"};
  Start();
  // Through the trusted proxy: a new forwarded address in each trailer buys no new bucket.
  auto viaProxy = [&](int i) {
    RawConnection c("127.0.0.1", port);
    EXPECT_TRUE(c.Send(ChunkedWithTrailer("/client/GetServerTime", "X-Forwarded-For: 10.0.0.1\r\n",
                                          "X-Forwarded-For: 10.0.1." + std::to_string(i) + "\r\n")));
    return ErrorOf(c.ReadAll());
  };
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(viaProxy(i).Is(ErrorCode::InvalidSessionTicket)) << i;
  EXPECT_TRUE(viaProxy(9).Is(ErrorCode::RateLimited));

  // A ticket in a trailer is no ticket: neither alone nor over a bogus one in the header.
  RawConnection loginCall("127.0.0.6", port);
  const std::string body = pb::EncodeBody(pb::LoginWithCustomIdRequest{"VANTRELL", true, "trailer-" + RandomHex(), {}});
  ASSERT_TRUE(
      loginCall.Send("POST /client/LoginWithCustomId HTTP/1.1\r\nHost: a\r\nConnection: close\r\n"
                     "Content-Length: " +
                     std::to_string(body.size()) + "\r\n\r\n" + body));
  const std::string answer = loginCall.ReadAll();
  ASSERT_EQ(StatusOf(answer), 200) << answer;
  const auto ticket = pb::DecodeBody<pb::LoginResult>(answer.substr(answer.find("\r\n\r\n") + 4)).sessionTicket;
  const std::string ticketField = std::string(pb::kSessionTicketHeader) + ": " + ticket + "\r\n";
  for (const std::string& header : {std::string(), std::string(pb::kSessionTicketHeader) + ": bogus\r\n"}) {
    RawConnection c("127.0.0.6", port);
    ASSERT_TRUE(c.Send(ChunkedWithTrailer("/client/ValidateSession", header, ticketField)));
    const std::string reply = c.ReadAll();
    EXPECT_EQ(StatusOf(reply), 401) << reply;
    EXPECT_TRUE(ErrorOf(reply).Is(ErrorCode::InvalidSessionTicket)) << reply;
  }
}

TEST_P(BackendProbeTest, IdleConnectionsCannotLockOthersOut) {
  if (GetParam() != "sqlite") GTEST_SKIP() << "the HTTP layer's own case; storage takes no part";
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);
  // The probe's shape at a tenth of the size: 11 addresses with 64 idle connections each against
  // room for 640, so every slot is held by someone who never sends a request.
  constexpr int kAddresses = 11, kPerAddress = 64, kRoom = 640;
  if (files.rlim_cur < 2 * kAddresses * kPerAddress + 200) GTEST_SKIP() << "needs more open files";
  config["limits"]["maxConnections"] = kRoom;
  Start();
  std::vector<std::unique_ptr<RawConnection>> idle;
  for (int a = 0; a < kAddresses; ++a)
    for (int i = 0; i < kPerAddress; ++i) {
      idle.push_back(std::make_unique<RawConnection>(("127.0.1." + std::to_string(10 + a)).c_str(), port));
      ASSERT_TRUE(idle.back()->ok());
    }
  // One over the per-address cap is still refused at once (the last address still holds all of its
  // own; the oldest, of the first addresses, made room for them).
  RawConnection extra(("127.0.1." + std::to_string(10 + kAddresses - 1)).c_str(), port);
  EXPECT_EQ(StatusOf(extra.ReadAll()), 429);

  // A normal client, a new connection per call, is answered each time (within a second on an idle
  // machine; the bound is looser so that a loaded sanitizer run tells a lock-out, which waited 25 s
  // or was refused, from a busy machine).
  for (int i = 0; i < 40; ++i) {
    httplib::Client c("127.0.0.1", port);
    c.set_connection_timeout(5, 0);
    c.set_read_timeout(5, 0);
    auto r = c.Post("/server/GetServerTime", {{std::string(pb::kServerCredentialHeader), kServerCredential}}, "{}",
                    "application/json");
    ASSERT_TRUE(r) << "call " << i << ": " << httplib::to_string(r.error());
    ASSERT_EQ(r->status, 200) << "call " << i << ": " << r->body;
  }
  // The closed idle connections and the refusal are summed up in the log, not left unsaid.
  EXPECT_TRUE(LogShows("idle connections closed to admit new ones")) << ReadFile(logPath).substr(0, 2000);
  EXPECT_TRUE(LogShows("over the per-address limit")) << ReadFile(logPath).substr(0, 2000);
}

TEST_P(BackendProbeTest, TextWithNulIsRefusedAlikeOnEveryDatabase) {
  Start();
  httplib::Client c("127.0.0.1", port);
  const auto player = Login(c, "nul-" + RandomHex());
  // Two store orders that differ only after a NUL: neither is taken, so none can pass for the other.
  for (const char* order : {"X\\u0000A", "X\\u0000B"}) {
    std::string payload = pb::StoreReceipt::MakePayload({"ORDER", "coin_500", 1});
    payload.replace(payload.find("ORDER"), 5, order);
    const auto res = Post(
        c, "/client/RedeemStoreReceipt",
        pb::EncodeBody(pb::RedeemStoreReceiptRequest{payload, pb::StoreReceipt::Sign(StoreKeys().secretKey, payload)}),
        player.sessionTicket);
    EXPECT_TRUE(ErrorFrom(res).Is(ErrorCode::InvalidRequest)) << (res ? res->body : "");
  }
  // The same rule for every text of a request body.
  const auto res =
      Post(c, "/client/LoginWithCustomId", R"({"titleId":"VANTRELL","createAccount":true,"customId":"a\u0000b"})");
  EXPECT_TRUE(ErrorFrom(res).Is(ErrorCode::InvalidRequest)) << (res ? res->body : "");
  auto inventory = Post(c, "/client/GetUserInventory", "{}", player.sessionTicket);
  ASSERT_TRUE(inventory && inventory->status == 200);
  EXPECT_EQ(pb::DecodeBody<pb::GetUserInventoryResult>(inventory->body).virtualCurrency.at("VC"), 0);
}

TEST_P(BackendProbeTest, ParallelLoginsKeepTheSessionCap) {
  config["limits"]["maxConnectionsPerAddress"] = 200;  // 100 clients on one address
  Start();
  const std::string id = "cap-" + RandomHex();
  constexpr int kLogins = 100;
  std::vector<std::string> tickets(kLogins);
  std::vector<std::unique_ptr<httplib::Client>> clients;
  for (int i = 0; i < kLogins; ++i) clients.push_back(std::make_unique<httplib::Client>("127.0.0.1", port));
  // All at once, each on its own connection: a first login creates the account, then 100 go together.
  Login(*clients[0], id);
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kLogins; ++i)
    threads.emplace_back([&, i] {
      ++ready;
      while (ready.load() < kLogins) std::this_thread::yield();
      tickets[i] = Login(*clients[i], id).sessionTicket;
    });
  for (auto& t : threads) t.join();
  httplib::Client c("127.0.0.1", port);
  int live = 0;
  for (const auto& ticket : tickets) {
    auto r = Post(c, "/client/ValidateSession", "{}", ticket);
    ASSERT_TRUE(r);
    live += r->status == 200;
  }
  EXPECT_EQ(live, 5);
}

TEST_P(BackendProbeTest, BlankAndLookAlikeNamesAreRefused) {
  Start();
  httplib::Client c("127.0.0.1", port);
  auto rename = [&](const std::string& ticket, const std::string& name) {
    return Post(c, "/client/UpdateDisplayName", pb::EncodeBody(pb::UpdateDisplayNameRequest{name}), ticket);
  };
  const auto bob = Login(c, "bob-" + RandomHex());
  ASSERT_EQ(rename(bob.sessionTicket, "Bob")->status, 200);
  const auto other = Login(c, "other-" + RandomHex());
  std::string marks = "a";
  for (int i = 0; i < 24; ++i) marks += "\u0301";
  const std::string blank[] = {
      "\u3164\u3164\u3164",
      "\u2800\u2800\u2800",
      "\u0301\u0301\u0301",
      "\uFE0F\uFE0F\uFE0F",
      "ab\uFFFF",
      "ab\uFFFE",
      marks,
  };
  for (const auto& name : blank)
    EXPECT_TRUE(ErrorFrom(rename(other.sessionTicket, name)).Is(ErrorCode::InvalidName)) << name;
  // Cyrillic В and о, and digits or case that look the same: Bob's name.
  for (const std::string name : {"\u0412\u043Eb", "B0b", "BOB"})
    EXPECT_TRUE(ErrorFrom(rename(other.sessionTicket, name)).Is(ErrorCode::NameNotAvailable)) << name;
  // Names in any script stay open to their players.
  const auto named = Login(c, "named-" + RandomHex());
  for (const std::string name : {"Zoë", "Đặng Vũ", "Ελένη", "명수야", "नमस्ते", "山田太郎", "Ｂｏｂｂｙ"}) {
    auto r = rename(named.sessionTicket, name);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200) << name << ": " << r->body;
  }
}

TEST_P(BackendProbeTest, OnlyASandboxBackendTakesSandboxReceipts) {
  if (GetParam() != "sqlite") GTEST_SKIP() << "a rule of the config; storage takes no part";
  Start();
  httplib::Client live("127.0.0.1", port);
  const auto player = Login(live, "sandbox-" + RandomHex());
  auto redeem = [&](httplib::Client& c, const std::string& ticket) {
    const std::string payload = pb::StoreReceipt::MakePayload({"SBX-" + RandomHex(), "coin_500", 1, true});
    return Post(
        c, "/client/RedeemStoreReceipt",
        pb::EncodeBody(pb::RedeemStoreReceiptRequest{payload, pb::StoreReceipt::Sign(StoreKeys().secretKey, payload)}),
        ticket);
  };
  const auto refused = redeem(live, player.sessionTicket);
  EXPECT_TRUE(ErrorFrom(refused).Is(ErrorCode::InvalidReceipt)) << (refused ? refused->body : "");
  EXPECT_EQ(ReadFile(logPath).find("sandbox"), std::string::npos);

  proc.reset();
  config["sandbox"] = true;
  Start();
  EXPECT_NE(ReadFile(logPath).find("sandbox backend"), std::string::npos) << ReadFile(logPath);
  httplib::Client sandbox("127.0.0.1", port);
  const auto again = Login(sandbox, "sandbox-" + RandomHex());
  const auto taken = redeem(sandbox, again.sessionTicket);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->status, 200) << taken->body;
}

INSTANTIATE_TEST_SUITE_P(Storage, BackendProbeTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace backendtest
