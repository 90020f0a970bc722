#pragma once
// The title's configuration, read from one JSON file: catalog, title data, store products,
// statistics, session lifetime, limits and the secrets (which the environment may supply instead).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace server::backend {

struct CatalogEntry {
  std::string itemId;
  std::string itemClass;
  std::string displayName;
  std::int64_t price = 0;  // in the title's currency
};

struct StatisticConfig {
  bool monthly = false;  // a sum that starts again each calendar month (UTC); else a lifetime sum
};

struct BackendConfig {
  std::string titleId;
  std::string currency = "VC";
  std::int64_t initialBalance = 0;
  std::map<std::string, std::vector<CatalogEntry>> catalogs;  // by catalog version
  std::map<std::string, std::string> titleData;
  std::map<std::string, std::int64_t> storeProducts;  // product id -> coins granted
  std::map<std::string, StatisticConfig> statistics;

  // The daily gift: an item whose item class holds its coin amount as text, granted at most once per
  // `giftIntervalKey` hours of title data (`giftDefaultHours` when that does not parse).
  std::string giftItemId = "vc_dg";
  std::string giftIntervalKey = "daily_time";
  double giftDefaultHours = 6.0;

  std::int64_t sessionLifetimeSeconds = 24 * 3600;
  std::int64_t signInCodeMaxAgeSeconds = 600;
  // Live tickets one player may hold; a new login drops the oldest beyond this.
  std::int64_t sessionsPerPlayer = 5;
  // Expired sessions and used sign-in codes are deleted off the request path, this many rows at a
  // time, this often.
  std::int64_t sweepIntervalSeconds = 60;
  std::int64_t sweepBatch = 1000;

  struct Limits {
    std::size_t maxBodyBytes = 16 * 1024;  // decoded body, whatever the transfer encoding
    double ratePerSecond = 20.0;           // per client address
    double rateBurst = 60.0;
    double serverRatePerSecond = 1000.0;  // per address, for calls with the right server credential
    double serverRateBurst = 2000.0;
    std::int64_t maxStatisticValue = 100000;  // per update and statistic
    std::int64_t maxCurrencyGrant = 1000000;  // per server grant
    std::int64_t maxLeaderboardResults = 100;
    // The HTTP layer.
    std::size_t maxHeaderBytes = 16 * 1024;    // request line and header lines together
    std::size_t maxHeaderCount = 64;           // header lines
    std::int64_t requestDeadlineSeconds = 10;  // first byte of a request to the end of its answer
    std::int64_t idleTimeoutSeconds = 30;      // a kept-alive connection waiting for its next request
    std::size_t maxConnections = 10000;        // open at once, all addresses
    std::size_t maxConnectionsPerAddress = 64;
    std::size_t httpThreads = 0;  // threads serving connections; 0 = kSqliteHttpThreads on SQLite, else one per core
  } limits;

  // Reverse proxies whose X-Forwarded-For names the client (exact IP addresses). Their own
  // connections are not counted against the per-address limit; nobody else's header is believed.
  std::vector<std::string> trustedProxies;

  // A sandbox backend (the embedded one, a test server) also takes receipts of the sandbox store,
  // whose signing key any client may hold; a live backend refuses them.
  bool sandbox = false;

  // host:port of the metrics endpoint (GET /metrics, Prometheus' text format); empty: none.
  std::string metricsListen;

  struct Secrets {
    std::string serverCredential;  // server operations; none = they are refused
    std::string signInSecret;      // shared with the sign-in code issuer
    std::string storePublicKey;    // base64 Ed25519 key of the store's receipts
    std::string idPepper;          // key of the custom-id and sign-in-id hashes
  } secrets;

  // Parses the file's text; throws std::runtime_error naming the first bad key.
  static BackendConfig Parse(const std::string& text);
  static BackendConfig Load(const std::string& path);
  // Environment overrides of the secrets: VANTRELL_BACKEND_SERVER_CREDENTIAL,
  // VANTRELL_BACKEND_SIGNIN_SECRET, VANTRELL_BACKEND_STORE_PUBLIC_KEY, VANTRELL_BACKEND_ID_PEPPER.
  void ApplyEnvironment();

  const CatalogEntry* FindItem(const std::string& version, const std::string& itemId) const;
  // The gift interval in hours from title data.
  double GiftIntervalHours() const;
};

}  // namespace server::backend
