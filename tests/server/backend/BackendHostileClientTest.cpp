// The real vantrell-backend program against hostile HTTP clients on 127.0.0.0/8: oversized chunked
// bodies, floods of header lines, slow and many connections, a trickling request, forged forwarded
// addresses, and the limits of sessions and amounts.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "RawConnection.hpp"
#include "server/backend/BackendLimits.hpp"
#include "support/BackendProcess.hpp"
#include "support/TestBackend.hpp"

namespace backendtest {
namespace {

using pb::ErrorCode;

class BackendHostileClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (sodium_init() < 0) FAIL();
    dir = std::filesystem::temp_directory_path() / ("vantrell-backend-hostile-" + RandomHex());
    std::filesystem::create_directories(dir);
    config = nlohmann::json::parse(ReadFile(SourceDir() + "/assets/backend/title.json"));
    config["secrets"] = {{"idPepper", "pepper"}};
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
        std::vector<std::string>{"--listen", "127.0.0.1:0", "--config", configPath, "--db",
                                 "sqlite:" + (dir / "backend.db").string()},
        std::vector<std::string>{std::string("VANTRELL_BACKEND_SERVER_CREDENTIAL=") + kServerCredential}, logPath);
    port = proc->WaitForPort();
    ASSERT_GT(port, 0) << ReadFile(logPath);
  }
  // A call as a well-behaved client makes it; the status, or -1 when nothing came back.
  int ServerTime(httplib::Client& c) {
    httplib::Headers h{{std::string(pb::kServerCredentialHeader), kServerCredential}};
    auto r = c.Post("/server/GetServerTime", h, "{}", "application/json");
    return r ? r->status : -1;
  }
  long PeakKb() const { return ProcessStatusKb(proc->pid(), "VmHWM"); }

  std::filesystem::path dir;
  nlohmann::json config;
  std::string logPath;
  std::unique_ptr<BackendProcess> proc;
  int port = 0;
};

TEST_F(BackendHostileClientTest, AHugeChunkedUploadIsRefusedWithoutBeingRead) {
  Start();
  httplib::Client c("127.0.0.1", port);
  ASSERT_EQ(ServerTime(c), 200);
  const long before = PeakKb();
  ASSERT_GT(before, 0);

  RawConnection upload("127.0.0.1", port);
  ASSERT_TRUE(upload.ok());
  ASSERT_TRUE(
      upload.Send("POST /client/LoginWithCustomId HTTP/1.1\r\nHost: a\r\nContent-Type: application/json\r\n"
                  "Transfer-Encoding: chunked\r\n\r\n"));
  // 300 MB in 64 KiB chunks, sent only until the server answers or stops taking them.
  const std::string chunk = "10000\r\n" + std::string(0x10000, 'x') + "\r\n";
  std::size_t sent = 0;
  while (sent < 300u * 1000 * 1000 && !upload.Readable() && upload.Send(chunk)) sent += 0x10000;
  const std::string answer = upload.ReadAll();
  // Refused as soon as the cap was passed: what was sent is what the socket buffers took, not 300 MB.
  EXPECT_LT(sent, 64u << 20);
  if (!answer.empty()) {
    EXPECT_EQ(StatusOf(answer), 413) << answer.substr(0, 200);
    EXPECT_TRUE(ErrorOf(answer).Is(ErrorCode::RequestTooLarge)) << answer;
  }
  EXPECT_LT(PeakKb() - before, 16 * 1024) << "peak resident memory grew by more than 16 MB";
  EXPECT_EQ(ServerTime(c), 200);
}

TEST_F(BackendHostileClientTest, FloodsOfHeaderLinesAreRefused) {
  Start();
  // Up to 100,000 lines, long or short, sent only until the server answers or stops taking them.
  for (const std::string& line : {"X-Filler: " + std::string(68, 'a') + "\r\n", std::string("X-F: a\r\n")}) {
    const long before = PeakKb();
    RawConnection flood("127.0.0.1", port);
    ASSERT_TRUE(flood.ok());
    ASSERT_TRUE(flood.Send("POST /client/GetServerTime HTTP/1.1\r\nHost: a\r\n"));
    std::string batch;
    for (int i = 0; i < 1000; ++i) batch += line;
    int lines = 0;
    while (lines < 100000 && !flood.Readable() && flood.Send(batch)) lines += 1000;
    // Short lines may all fit the socket buffers before the answer comes; the refusal is what counts.
    const std::string answer = flood.ReadAll();
    EXPECT_EQ(StatusOf(answer), 431) << answer.substr(0, 200);
    EXPECT_TRUE(ErrorOf(answer).Is(ErrorCode::RequestTooLarge)) << answer;
    EXPECT_LT(PeakKb() - before, 16 * 1024);
  }
  // A whole header of few bytes but more lines than allowed is refused for its line count.
  RawConnection many("127.0.0.1", port);
  std::string request = "POST /client/GetServerTime HTTP/1.1\r\nHost: a\r\n";
  for (int i = 0; i < 100; ++i) request += "X-F: a\r\n";
  ASSERT_TRUE(many.Send(request + "Content-Length: 2\r\n\r\n{}"));
  const std::string answer = many.ReadAll();
  EXPECT_EQ(StatusOf(answer), 431);
  EXPECT_EQ(ErrorOf(answer).message, "too many header lines") << answer;
  httplib::Client c("127.0.0.1", port);
  EXPECT_EQ(ServerTime(c), 200);
}

TEST_F(BackendHostileClientTest, HeadOfAnOperationIs405WithoutABody) {
  Start();
  // HEAD gets the 405 without a body, so the next answer on the connection is read right.
  RawConnection head("127.0.0.1", port);
  ASSERT_TRUE(
      head.Send("HEAD /client/GetServerTime HTTP/1.1\r\nHost: a\r\n\r\n"
                "GET /nowhere HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n"));
  const std::string both = head.ReadAll();
  EXPECT_EQ(StatusOf(both), 405);
  const auto second = both.find("\r\n\r\nHTTP/1.1 ");
  ASSERT_NE(second, std::string::npos) << both;
  EXPECT_EQ(StatusOf(both.substr(second + 4)), 404) << both;
}

TEST_F(BackendHostileClientTest, AThousandSlowConnectionsLeaveOtherClientsServed) {
  // This test holds more descriptors than the usual soft limit of 1024.
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);
  if (files.rlim_cur < 1200) GTEST_SKIP() << "needs 1200 open files, the hard limit is " << files.rlim_cur;
  constexpr int kSlow = 1000;
  config["limits"]["maxConnectionsPerAddress"] = kSlow;
  Start();

  std::vector<std::unique_ptr<RawConnection>> slow;
  for (int i = 0; i < kSlow; ++i) {
    slow.push_back(std::make_unique<RawConnection>("127.0.0.2", port));
    ASSERT_TRUE(slow.back()->ok()) << "connection " << i;
    ASSERT_TRUE(slow.back()->Send("POST /client/GetServerTime HTTP/1.1\r\nHost: a\r\nX-Slow: 1\r\n"));
  }
  // One more from that address is over its limit: answered at once and closed.
  RawConnection extra("127.0.0.2", port);
  ASSERT_TRUE(extra.ok());
  const std::string refused = extra.ReadAll();
  EXPECT_EQ(StatusOf(refused), 429) << refused;
  EXPECT_TRUE(ErrorOf(refused).Is(ErrorCode::RateLimited)) << refused;

  // Calls from 127.0.0.1 are answered as if the slow ones were not there.
  httplib::Client c("127.0.0.1", port);
  c.set_read_timeout(30, 0);
  std::vector<double> ms;
  for (int i = 0; i < 100; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(ServerTime(c), 200) << "call " << i;
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  EXPECT_LT(ms[98], 100.0) << "p99 of calls beside 1000 slow connections, ms";
  // All the slow ones were still open, each held by the server without a thread of its own.
  for (auto& s : slow) EXPECT_FALSE(s->Readable());
  slow.clear();
}

TEST_F(BackendHostileClientTest, ARequestTricklingInIsCutOffAtItsDeadline) {
  config["limits"]["requestDeadlineSeconds"] = 1;
  Start();
  RawConnection trickle("127.0.0.1", port);
  ASSERT_TRUE(trickle.ok());
  ASSERT_TRUE(trickle.Send("POST /client/GetServerTime HTTP/1.1\r\nHost: a\r\n"));
  // A header line every 200 ms would take 10 s; the deadline holds for the whole request, not per read.
  int lines = 0;
  while (lines < 50 && !trickle.Readable(200) && trickle.Send("X-Slow: 1\r\n")) ++lines;
  EXPECT_LT(lines, 50);
  EXPECT_EQ(trickle.ReadAll(), "");  // closed without an answer
}

TEST_F(BackendHostileClientTest, TheForwardedAddressIsBelievedOnlyFromATrustedProxy) {
  config["limits"]["ratePerSecond"] = 0.001;
  config["limits"]["rateBurst"] = 2;
  config["trustedProxies"] = {"127.0.0.1"};
  Start();
  auto call = [&](const char* from, const char* forwarded) {
    RawConnection c(from, port);
    std::string request = "POST /client/GetServerTime HTTP/1.1\r\nHost: a\r\nContent-Length: 2\r\n";
    request += std::string("X-Forwarded-For: ") + forwarded + "\r\nConnection: close\r\n\r\n{}";
    EXPECT_TRUE(c.Send(request));
    return ErrorOf(c.ReadAll());
  };
  // Through the trusted proxy each client has its own bucket (the proxy's entry is the last one).
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(call("127.0.0.1", "1.2.3.4, 10.0.0.1").Is(ErrorCode::InvalidSessionTicket));
  EXPECT_TRUE(call("127.0.0.1", "10.0.0.1").Is(ErrorCode::RateLimited));
  EXPECT_TRUE(call("127.0.0.1", "10.0.0.2").Is(ErrorCode::InvalidSessionTicket));
  // Anyone else's header is ignored: a new forged address each time does not buy a new bucket.
  for (int i = 0; i < 2; ++i)
    EXPECT_TRUE(call("127.0.0.2", ("10.9.9." + std::to_string(i)).c_str()).Is(ErrorCode::InvalidSessionTicket));
  EXPECT_TRUE(call("127.0.0.2", "10.9.9.9").Is(ErrorCode::RateLimited));
}

TEST_F(BackendHostileClientTest, LoginsKeepOnlyTheNewestSessionsOfAPlayer) {
  config["limits"]["maxCurrencyGrant"] = sb::kMaxAmount;
  Start();
  httplib::Client c("127.0.0.1", port);
  auto login = [&] {
    pb::LoginWithCustomIdRequest r{"VANTRELL", true, "one-id", {}};
    auto res = c.Post("/client/LoginWithCustomId", pb::EncodeBody(r), "application/json");
    EXPECT_TRUE(res && res->status == 200);
    return pb::DecodeBody<pb::LoginResult>(res ? res->body : "", ErrorCode::MalformedResponse);
  };
  std::vector<pb::LoginResult> logins;
  for (int i = 0; i < 40; ++i) logins.push_back(login());
  auto validate = [&](const std::string& ticket) {
    auto res =
        c.Post("/client/ValidateSession", {{std::string(pb::kSessionTicketHeader), ticket}}, "{}", "application/json");
    return res ? res->status : -1;
  };
  EXPECT_EQ(validate(logins.front().sessionTicket), 401);
  EXPECT_EQ(validate(logins.back().sessionTicket), 200);
  // Underneath: the default cap of live sessions, not one row per login.
  auto db = sb::OpenDatabase("sqlite:" + (dir / "backend.db").string());
  db->Transact([](sb::SqlTransaction& tx) { EXPECT_EQ(tx.Exec("SELECT COUNT(*) FROM sessions").Int(0, 0), 5); });

  // A grant that would carry the balance past the largest amount is refused, and nothing changes.
  httplib::Headers server{{std::string(pb::kServerCredentialHeader), kServerCredential}};
  const std::string id = logins.back().playerId;
  auto grant = [&](std::int64_t amount) {
    return c.Post("/server/AddUserVirtualCurrency", server,
                  pb::EncodeBody(pb::AddUserVirtualCurrencyRequest{id, "VC", amount}), "application/json");
  };
  auto first = grant(sb::kMaxAmount - 5);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 200) << first->body;
  auto over = grant(6);
  ASSERT_TRUE(over);
  EXPECT_EQ(over->status, 400);
  EXPECT_TRUE(pb::DecodeError(over->body, over->status).Is(ErrorCode::InvalidRequest)) << over->body;
  auto inventory =
      c.Post("/client/GetUserInventory", {{std::string(pb::kSessionTicketHeader), logins.back().sessionTicket}}, "{}",
             "application/json");
  ASSERT_TRUE(inventory && inventory->status == 200);
  EXPECT_EQ(pb::DecodeBody<pb::GetUserInventoryResult>(inventory->body).virtualCurrency.at("VC"), sb::kMaxAmount - 5);
}

TEST_F(BackendHostileClientTest, ALimitTheArithmeticCannotHoldStopsTheStart) {
  config["limits"]["maxCurrencyGrant"] = INT64_MAX;
  const std::string configPath = (dir / "title.json").string();
  std::ofstream(configPath) << config.dump(2);
  BackendProcess p({"--listen", "127.0.0.1:0", "--config", configPath, "--db", "sqlite::memory:"}, {}, logPath);
  EXPECT_EQ(p.Wait(), 1);
  EXPECT_NE(ReadFile(logPath).find("limits.maxCurrencyGrant must be at most"), std::string::npos) << ReadFile(logPath);
}

}  // namespace
}  // namespace backendtest
