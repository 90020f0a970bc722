/*
 * Turns the title's JSON text into a BackendConfig, checking values as they are read and throwing
 * at the first bad one. The small readers take an object, a key and a `where` prefix, which
 * together spell the full key in the error, and an absent optional key keeps its default. Keys
 * that the parser does not look up pass without an error. Load feeds a file's text to Parse.
 * ApplyEnvironment works on a config already built, so it has to run after Parse or Load, whose
 * result would otherwise replace what it set. The two lookups at the end read the finished config
 * and change nothing.
 */
#include "server/backend/BackendConfig.hpp"

#include <arpa/inet.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "server/backend/BackendLimits.hpp"

namespace server::backend {

using nlohmann::json;

namespace {

// Never returns, so a caller can test, call this and read the value on the next line without an
// else.
[[noreturn]] void Bad(const std::string& key, const std::string& what) {
  throw std::runtime_error("config: " + key + " " + what);
}

// An absent key gives the fallback, but a key that is present with null is an error, since it is
// not a string. An empty string passes even when `required` is set, so a caller that needs text
// must check for that itself.
std::string Str(const json& j, const char* key, const std::string& where, bool required, std::string fallback = {}) {
  if (!j.contains(key)) {
    if (required) Bad(where + key, "is required");
    return fallback;
  }
  if (!j[key].is_string()) Bad(where + key, "must be a string");
  return j[key].get<std::string>();
}

// The range applies to values from the file; `fallback` is returned unchecked. A number written as
// 5.0 is held as floating point and refused.
std::int64_t Int(const json& j, const char* key, const std::string& where, std::int64_t fallback, std::int64_t min,
                 std::int64_t max = kMaxAmount) {
  if (!j.contains(key)) return fallback;
  if (!j[key].is_number_integer()) Bad(where + key, "must be an integer");
  // The library keeps non-negative integers as unsigned, so this test has to come before the
  // signed read. 18446744073709551615 would read as -1 there and be reported as too small instead
  // of too large.
  if (j[key].is_number_unsigned() && j[key].get<std::uint64_t>() > static_cast<std::uint64_t>(max))
    Bad(where + key, "must be at most " + std::to_string(max));
  const auto v = j[key].get<std::int64_t>();
  if (v < min) Bad(where + key, "must be at least " + std::to_string(min));
  if (v > max) Bad(where + key, "must be at most " + std::to_string(max));
  return v;
}

double Num(const json& j, const char* key, const std::string& where, double fallback) {
  if (!j.contains(key)) return fallback;
  // Written as !(x > 0) so that NaN, for which each comparison is false, is refused along with
  // zero and negatives. Whole numbers are accepted: 20 gives 20.0.
  if (!j[key].is_number() || !(j[key].get<double>() > 0) || !std::isfinite(j[key].get<double>()))
    Bad(where + key, "must be a positive number");
  return j[key].get<double>();
}

// Callers must pass a `min` of zero or more, because a negative result would become a huge size in
// the cast.
std::size_t Size(const json& j, const char* key, const std::string& where, std::size_t fallback, std::int64_t min,
                 std::int64_t max) {
  return static_cast<std::size_t>(Int(j, key, where, static_cast<std::int64_t>(fallback), min, max));
}

// Returns a reference into `j`, which must outlive it. A missing section yields a static empty
// object, so loops over it run zero times and reads from it fall back to their defaults. The
// contains test matters because operator[] on a const json must not be given an absent key.
const json& Obj(const json& j, const char* key, const std::string& where) {
  static const json empty = json::object();
  if (!j.contains(key)) return empty;
  if (!j[key].is_object()) Bad(where + key, "must be an object");
  return j[key];
}

}  // namespace

BackendConfig BackendConfig::Parse(const std::string& text) {
  // The last argument turns parse exceptions off; a syntax error comes back as a discarded value,
  // reported below in the same form as the other errors.
  const json j = json::parse(text, nullptr, false);
  if (j.is_discarded()) throw std::runtime_error("config: not valid JSON");
  if (!j.is_object()) throw std::runtime_error("config: must be a JSON object");
  BackendConfig c;
  c.titleId = Str(j, "titleId", "", true);
  if (c.titleId.empty()) Bad("titleId", "must not be empty");
  c.currency = Str(j, "currency", "", false, "VC");
  c.initialBalance = Int(j, "initialBalance", "", 0, 0);

  for (const auto& [version, items] : Obj(j, "catalogs", "").items()) {
    const std::string where = "catalogs." + version;
    if (!items.is_array()) Bad(where, "must be an array");
    // Creates the entry before any item is read, so a version with an empty array still exists in
    // the map.
    auto& list = c.catalogs[version];
    for (std::size_t i = 0; i < items.size(); ++i) {
      // Prefix for the item's keys: the third item of version "v1" gives "catalogs.v1[2].", and a
      // bad price there is reported as "catalogs.v1[2].price".
      const std::string w = where + "[" + std::to_string(i) + "].";
      if (!items[i].is_object()) Bad(w, "must be an object");
      CatalogEntry e;
      e.itemId = Str(items[i], "itemId", w, true);
      e.itemClass = Str(items[i], "itemClass", w, false);
      // Falls back to the item id, which therefore has to be read first.
      e.displayName = Str(items[i], "displayName", w, false, e.itemId);
      e.price = Int(items[i], "price", w, 0, 0);
      if (e.itemId.empty()) Bad(w + "itemId", "must not be empty");
      // Ids are unique within one version, while two versions may share an id. FindItem returns
      // the first match, so a second entry with the same id could never be found.
      for (const auto& other : list)
        if (other.itemId == e.itemId) Bad(w + "itemId", "repeats " + e.itemId);
      list.push_back(std::move(e));
    }
  }
  for (const auto& [key, value] : Obj(j, "titleData", "").items()) {
    if (!value.is_string()) Bad("titleData." + key, "must be a string");
    c.titleData[key] = value.get<std::string>();
  }
  for (const auto& [id, coins] : Obj(j, "storeProducts", "").items()) {
    // The type test comes first because get() would throw the library's own error on a string and
    // cut 1.5 down to 1. Zero coins is allowed.
    if (!coins.is_number_integer() || coins.get<std::int64_t>() < 0 || coins.get<std::int64_t>() > kMaxAmount ||
        (coins.is_number_unsigned() && coins.get<std::uint64_t>() > static_cast<std::uint64_t>(kMaxAmount)))
      Bad("storeProducts." + id, "must be a coin amount from 0 to " + std::to_string(kMaxAmount));
    c.storeProducts[id] = coins.get<std::int64_t>();
  }
  for (const auto& [name, s] : Obj(j, "statistics", "").items()) {
    // An entry that is not an object becomes "", which the next test refuses, so "kills": 5 is
    // reported as statistics.kills.reset. An empty object means "never".
    const std::string reset = s.is_object() ? Str(s, "reset", "statistics." + name + ".", false, "never") : "";
    if (reset != "never" && reset != "monthly")
      Bad("statistics." + name + ".reset", "must be \"never\" or \"monthly\"");
    c.statistics[name].monthly = reset == "monthly";
  }
  const json& gift = Obj(j, "dailyGift", "");
  // Passing the member's current value as the fallback keeps the defaults in the struct alone; the
  // same pattern runs through the sections below.
  c.giftItemId = Str(gift, "itemId", "dailyGift.", false, c.giftItemId);
  c.giftIntervalKey = Str(gift, "intervalTitleDataKey", "dailyGift.", false, c.giftIntervalKey);
  c.giftDefaultHours = Num(gift, "defaultHours", "dailyGift.", c.giftDefaultHours);

  const json& session = Obj(j, "session", "");
  c.sessionLifetimeSeconds = Int(session, "lifetimeSeconds", "session.", c.sessionLifetimeSeconds, 60);
  c.signInCodeMaxAgeSeconds = Int(session, "signInCodeMaxAgeSeconds", "session.", c.signInCodeMaxAgeSeconds, 1);
  c.sessionsPerPlayer = Int(session, "perPlayer", "session.", c.sessionsPerPlayer, 1, kMaxSessionsPerPlayer);
  c.sweepIntervalSeconds =
      Int(session, "sweepIntervalSeconds", "session.", c.sweepIntervalSeconds, 1, kMaxTimeoutSeconds);
  c.sweepBatch = Int(session, "sweepBatch", "session.", c.sweepBatch, 1, 100000);

  const json& limits = Obj(j, "limits", "");
  auto& l = c.limits;
  l.maxBodyBytes = Size(limits, "maxBodyBytes", "limits.", l.maxBodyBytes, 1024, kMaxBodyBytesCeiling);
  l.ratePerSecond = Num(limits, "ratePerSecond", "limits.", l.ratePerSecond);
  l.rateBurst = Num(limits, "rateBurst", "limits.", l.rateBurst);
  l.serverRatePerSecond = Num(limits, "serverRatePerSecond", "limits.", l.serverRatePerSecond);
  l.serverRateBurst = Num(limits, "serverRateBurst", "limits.", l.serverRateBurst);
  // Capped so that a sum of two fits the balance and statistic arithmetic.
  l.maxStatisticValue = Int(limits, "maxStatisticValue", "limits.", l.maxStatisticValue, 1);
  l.maxCurrencyGrant = Int(limits, "maxCurrencyGrant", "limits.", l.maxCurrencyGrant, 1);
  l.maxLeaderboardResults = Int(limits, "maxLeaderboardResults", "limits.", l.maxLeaderboardResults, 1, 10000);
  l.maxHeaderBytes = Size(limits, "maxHeaderBytes", "limits.", l.maxHeaderBytes, 1024, kMaxHeaderBytesCeiling);
  l.maxHeaderCount = Size(limits, "maxHeaderCount", "limits.", l.maxHeaderCount, 8, kMaxHeaderCountCeiling);
  l.requestDeadlineSeconds =
      Int(limits, "requestDeadlineSeconds", "limits.", l.requestDeadlineSeconds, 1, kMaxTimeoutSeconds);
  l.idleTimeoutSeconds = Int(limits, "idleTimeoutSeconds", "limits.", l.idleTimeoutSeconds, 1, kMaxTimeoutSeconds);
  l.maxConnections = Size(limits, "maxConnections", "limits.", l.maxConnections, 1, kMaxConnectionsCeiling);
  l.maxConnectionsPerAddress =
      Size(limits, "maxConnectionsPerAddress", "limits.", l.maxConnectionsPerAddress, 1, kMaxConnectionsCeiling);
  // Zero is within range here, unlike for the other sizes, because it leaves the thread count to
  // the service.
  l.httpThreads = Size(limits, "httpThreads", "limits.", l.httpThreads, 0, kMaxHttpThreads);

  if (j.contains("trustedProxies")) {
    const json& proxies = j["trustedProxies"];
    if (!proxies.is_array()) Bad("trustedProxies", "must be an array of IP addresses");
    for (const auto& p : proxies) {
      unsigned char address[16];
      if (!p.is_string() || (inet_pton(AF_INET, p.get<std::string>().c_str(), address) != 1 &&
                             inet_pton(AF_INET6, p.get<std::string>().c_str(), address) != 1))
        Bad("trustedProxies", "must be an array of IP addresses");
      c.trustedProxies.push_back(p.get<std::string>());
    }
  }

  if (j.contains("sandbox")) {
    if (!j["sandbox"].is_boolean()) Bad("sandbox", "must be true or false");
    c.sandbox = j["sandbox"].get<bool>();
  }

  c.metricsListen = Str(Obj(j, "metrics", ""), "listen", "metrics.", false);

  const json& secrets = Obj(j, "secrets", "");
  // Secrets are optional here and may stay empty, since ApplyEnvironment can fill them in later.
  c.secrets.serverCredential = Str(secrets, "serverCredential", "secrets.", false);
  c.secrets.signInSecret = Str(secrets, "signInSecret", "secrets.", false);
  c.secrets.storePublicKey = Str(secrets, "storePublicKey", "secrets.", false);
  c.secrets.idPepper = Str(secrets, "idPepper", "secrets.", false);
  return c;
}

BackendConfig BackendConfig::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("config: cannot read " + path);
  std::ostringstream text;
  // An empty file leaves `text` empty, and Parse then reports it as not valid JSON.
  text << in.rdbuf();
  return Parse(text.str());
}

void BackendConfig::ApplyEnvironment() {
  auto take = [](const char* name, std::string& into) {
    // A variable that is unset or empty leaves the file's value alone, so the environment can
    // replace a secret but not clear it.
    if (const char* v = std::getenv(name); v && *v) into = v;
  };
  take("VANTRELL_BACKEND_SERVER_CREDENTIAL", secrets.serverCredential);
  take("VANTRELL_BACKEND_SIGNIN_SECRET", secrets.signInSecret);
  take("VANTRELL_BACKEND_STORE_PUBLIC_KEY", secrets.storePublicKey);
  take("VANTRELL_BACKEND_ID_PEPPER", secrets.idPepper);
}

// Null for an unknown version as well as an unknown item. The pointer refers into this config's
// own list, so it must not be used after that list changes or the config is gone.
const CatalogEntry* BackendConfig::FindItem(const std::string& version, const std::string& itemId) const {
  auto it = catalogs.find(version);
  if (it == catalogs.end()) return nullptr;
  for (const auto& e : it->second)
    if (e.itemId == itemId) return &e;
  return nullptr;
}

// Parses the title data anew on each call, so a change to it takes effect at the next one.
double BackendConfig::GiftIntervalHours() const {
  auto it = titleData.find(giftIntervalKey);
  if (it == titleData.end()) return giftDefaultHours;
  try {
    std::size_t used = 0;
    // `used` is how many characters were read. "6h" parses as 6 with `used` 1 of 2, so the whole
    // text is rejected and the default holds; "0" is accepted as an interval of zero.
    const double h = std::stod(it->second, &used);
    // "inf", "nan" or a huge value would overflow the microsecond arithmetic of a claim.
    if (used == it->second.size() && std::isfinite(h) && h >= 0 && h <= kMaxGiftIntervalHours) return h;
  } catch (const std::exception&) {
  }
  // Reached both when a parsed number fails the test and when stod throws on text that is no
  // number or is out of range.
  return giftDefaultHours;
}

}  // namespace server::backend
