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

  struct Limits {
    std::size_t maxBodyBytes = 16 * 1024;
    double ratePerSecond = 20.0;  // per client address
    double rateBurst = 60.0;
    std::int64_t maxStatisticValue = 100000;  // per update and statistic
    std::int64_t maxCurrencyGrant = 1000000;  // per server grant
    std::int64_t maxLeaderboardResults = 100;
  } limits;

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
