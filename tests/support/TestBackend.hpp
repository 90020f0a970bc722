/*
 * Lets a test call the backend core directly, without a network in between. A TestDatabase
 * supplies the URL of a private store, and CoreHarness opens a service on it with TestConfig's
 * known secrets and a clock that the test sets. The typed helpers encode a request, pass it
 * through Raw and decode the reply. The database object must outlive the harness, since its
 * destructor deletes the storage.
 */
#pragma once
// Shared set-up of the backend tests: the title config with test secrets, the database of a run
// (SQLite file or a fresh schema on the private PostgreSQL), and typed calls into the core.
#include <gtest/gtest.h>
#include <sodium.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <pqxx/pqxx>
#include <string>

#include "protocol/backend/BackendJson.hpp"
#include "protocol/backend/BackendOperation.hpp"
#include "protocol/backend/ServerTime.hpp"
#include "protocol/backend/SignInCode.hpp"
#include "protocol/backend/StoreReceipt.hpp"
#include "server/backend/BackendService.hpp"

namespace backendtest {

namespace pb = protocol::backend;
namespace sb = server::backend;

// TestConfig installs this credential and Ok and Fail send it, so both sides agree.
inline const char* kServerCredential = "test-server-credential";
inline const char* kSignInSecret = "test-sign-in-secret";

inline std::string SourceDir() {
  // The environment overrides the path compiled into the test program.
  const char* s = std::getenv("VANTRELL_SOURCE_DIR");
  return s ? s : VANTRELL_TEST_SOURCE_DIR;
}

// Generated once per process, so receipts signed with the secret half match the public half in
// each TestConfig.
inline const pb::StoreKeyPair& StoreKeys() {
  static const pb::StoreKeyPair keys = pb::StoreReceipt::GenerateKeyPair();
  return keys;
}

inline sb::BackendConfig TestConfig() {
  auto c = sb::BackendConfig::Load(SourceDir() + "/assets/backend/title.json");
  c.secrets.serverCredential = kServerCredential;
  c.secrets.signInSecret = kSignInSecret;
  c.secrets.storePublicKey = StoreKeys().publicKey;
  c.secrets.idPepper = "test-pepper";
  // Set high so that tests firing many calls in a row stay under the rate limit.
  c.limits.ratePerSecond = 1e6;
  c.limits.rateBurst = 1e6;
  return c;
}

// Two digits per byte, zero-padded: 8 bytes give 16 characters, and the value 10 becomes "0a".
inline std::string RandomHex(int bytes = 8) {
  std::string s;
  for (int i = 0; i < bytes; ++i) {
    char b[3];
    std::snprintf(b, sizeof b, "%02x", static_cast<unsigned>(randombytes_uniform(256)));
    s += b;
  }
  return s;
}

// One database for one test: "sqlite" (a temporary file) or "postgres" (a fresh schema).
class TestDatabase {
 public:
  explicit TestDatabase(const std::string& kind) : kind_(kind) {
    // sodium_init returns 1 when the library is already initialised, so only a negative result is
    // a failure. It runs before RandomHex draws random bytes.
    if (sodium_init() < 0) throw std::runtime_error("sodium");
    if (kind == "sqlite") {
      path_ = std::filesystem::temp_directory_path() / ("vantrell-backend-test-" + RandomHex() + ".db");
      url_ = "sqlite:" + path_.string();
    } else {
      const char* pg = std::getenv("VANTRELL_TEST_PG");
      if (!pg) return;  // not available: the test skips
      base_ = pg;
      // The prefix makes the name start with a letter, so it is a valid SQL identifier without
      // quotes.
      schema_ = "t_" + RandomHex();
      if (base_.rfind("postgresql://", 0) == 0) {
        pqxx::connection c(base_);
        pqxx::work w(c);
        w.exec0("CREATE SCHEMA " + schema_);
        w.commit();
      }
      // %3D is an encoded "=", so each connection opened with this URL starts with search_path set
      // to the new schema, and unqualified table names resolve there.
      url_ = base_ + "?options=-csearch_path%3D" + schema_;
    }
  }
  ~TestDatabase() {
    if (!path_.empty()) {
      std::error_code ec;
      // SQLite may leave -wal and -shm files beside the database; the error_code overload keeps a
      // failed removal from throwing.
      for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path_.string() + suffix, ec);
    }
    if (!schema_.empty() && base_.rfind("postgresql://", 0) == 0) {
      // An exception leaving a destructor would end the test program, so a failed drop just leaves
      // the schema behind.
      try {
        pqxx::connection c(base_);
        pqxx::work w(c);
        w.exec0("DROP SCHEMA " + schema_ + " CASCADE");
        w.commit();
      } catch (const std::exception&) {
      }
    }
  }
  bool available() const { return !url_.empty(); }
  const std::string& url() const { return url_; }
  const std::string& kind() const { return kind_; }

 private:
  std::string kind_, url_, base_, schema_;
  std::filesystem::path path_;
};

// Skips a PostgreSQL run where no server was started (a local run without scripts/test).
#define VANTRELL_NEED_DATABASE(db) \
  if (!(db).available()) GTEST_SKIP() << "VANTRELL_TEST_PG is not set (scripts/test starts a private PostgreSQL)"

// A core over a test database with a clock the test moves.
class CoreHarness {
 public:
  explicit CoreHarness(const std::string& url, sb::BackendConfig config = TestConfig())
      : service(std::move(config), sb::OpenDatabase(url), [this] { return now.load(); }) {}

  // Microseconds since the epoch. Declared before service, so it is initialised before the service
  // is built and can read it through the clock callback.
  std::atomic<std::int64_t> now{1798000000LL * 1000000};  // 2026-12-23, UTC
  sb::BackendService service;

  // Sends the call as given and checks nothing, for tests that choose their own body, credential
  // or address.
  pb::BackendReply Raw(std::string_view path, std::string body, const std::string& ticket = {},
                       const std::string& credential = {}, const std::string& address = {}) {
    return service.Handle(pb::BackendCall{std::string(path), std::move(body), ticket, credential, address});
  }
  template <class Result, class Request>
  Result Ok(std::string_view path, const Request& request, const std::string& ticket = {}) {
    // Only paths under "/server/" get the server credential; "/client/" calls rely on the ticket.
    // EXPECT_EQ does not stop the test, so the decode below also runs on an error reply.
    auto reply = Raw(path, pb::EncodeBody(request), ticket, path.rfind("/server/", 0) == 0 ? kServerCredential : "");
    EXPECT_EQ(reply.status, 200) << path << ": " << reply.body;
    return pb::DecodeBody<Result>(reply.body, pb::ErrorCode::MalformedResponse);
  }
  template <class Request>
  pb::BackendError Fail(std::string_view path, const Request& request, const std::string& ticket = {}) {
    auto reply = Raw(path, pb::EncodeBody(request), ticket, path.rfind("/server/", 0) == 0 ? kServerCredential : "");
    EXPECT_NE(reply.status, 200) << path << ": " << reply.body;
    return pb::DecodeError(reply.body, reply.status);
  }

  pb::LoginResult Login(const std::string& customId, bool everything = true) {
    pb::LoginWithCustomIdRequest r;
    r.titleId = service.config().titleId;
    r.createAccount = true;
    r.customId = customId;
    // One switch sets all five info flags.
    r.infoRequestParameters = {everything, everything, everything, everything, everything};
    return Ok<pb::LoginResult>("/client/LoginWithCustomId", r);
  }
  // Takes a player id, whereas Balance takes a session ticket; returns the balance from the reply,
  // not the amount.
  std::int64_t Grant(const std::string& playerId, std::int64_t amount) {
    return Ok<pb::AddUserVirtualCurrencyResult>("/server/AddUserVirtualCurrency",
                                                pb::AddUserVirtualCurrencyRequest{playerId, "VC", amount})
        .balance;
  }
  std::int64_t Balance(const std::string& ticket) {
    return Ok<pb::GetUserInventoryResult>("/client/GetUserInventory", pb::GetUserInventoryRequest{}, ticket)
        .virtualCurrency["VC"];
  }
  std::string SignInCode(const std::string& subject, std::int64_t lifetimeSeconds = 300) {
    // The expiry is in seconds, so the microsecond clock is divided first: with the initial clock
    // and 300 it is 1798000300. A negative lifetime gives a code that has already expired by the
    // harness's clock.
    return pb::SignInCode::Mint(kSignInSecret, subject, "Signed " + subject, now.load() / 1000000 + lifetimeSeconds);
  }
};

}  // namespace backendtest
