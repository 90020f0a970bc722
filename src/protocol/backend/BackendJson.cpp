#include "protocol/backend/BackendJson.hpp"

#include <nlohmann/json.hpp>

namespace protocol::backend {

using nlohmann::json;

namespace {

constexpr int kMaxDepth = 16;  // our records nest three deep; anything deeper is not ours

[[noreturn]] void Fail(ErrorCode fault, const std::string& message) { throw BackendException(fault, message); }

// Strict typed access to the members of one JSON object.
class Fields {
 public:
  Fields(const json& j, std::string where, ErrorCode fault) : j_(j), where_(std::move(where)), fault_(fault) {
    if (!j_.is_object()) Fail(fault_, where_ + " must be an object");
  }

  const json* Find(const char* key) const {
    auto it = j_.find(key);
    if (it == j_.end() || it->is_null()) return nullptr;
    return &*it;
  }
  const json& Need(const char* key) const {
    const json* v = Find(key);
    if (!v) Fail(fault_, Name(key) + " is required");
    return *v;
  }
  std::string String(const char* key, bool required = false) const {
    const json* v = required ? &Need(key) : Find(key);
    if (!v) return {};
    if (!v->is_string()) Fail(fault_, Name(key) + " must be a string");
    return v->get<std::string>();
  }
  bool Bool(const char* key, bool fallback = false) const {
    const json* v = Find(key);
    if (!v) return fallback;
    if (!v->is_boolean()) Fail(fault_, Name(key) + " must be a boolean");
    return v->get<bool>();
  }
  std::int64_t Int(const char* key, std::int64_t fallback = 0, bool required = false) const {
    const json* v = required ? &Need(key) : Find(key);
    if (!v) return fallback;
    return AsInt(*v, Name(key));
  }
  std::int64_t AsInt(const json& v, const std::string& name) const {
    if (v.is_number_unsigned()) {
      if (v.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) Fail(fault_, name + " is out of range");
      return static_cast<std::int64_t>(v.get<std::uint64_t>());
    }
    if (!v.is_number_integer()) Fail(fault_, name + " must be an integer");
    return v.get<std::int64_t>();
  }
  const json* Array(const char* key) const {
    const json* v = Find(key);
    if (v && !v->is_array()) Fail(fault_, Name(key) + " must be an array");
    return v;
  }
  const json* Object(const char* key) const {
    const json* v = Find(key);
    if (v && !v->is_object()) Fail(fault_, Name(key) + " must be an object");
    return v;
  }
  std::string Name(const char* key) const { return where_.empty() ? std::string(key) : where_ + "." + key; }
  ErrorCode fault() const { return fault_; }

 private:
  const json& j_;
  std::string where_;
  ErrorCode fault_;
};

json Parse(std::string_view text, ErrorCode fault) {
  bool tooDeep = false;
  json::parser_callback_t limit = [&tooDeep](int depth, json::parse_event_t, json&) {
    if (depth > kMaxDepth) tooDeep = true;
    return !tooDeep;
  };
  json j = json::parse(text.begin(), text.end(), limit, /*allow_exceptions=*/false);
  if (tooDeep) Fail(fault, "JSON nests too deep");
  if (j.is_discarded()) Fail(fault, "malformed JSON");
  return j;
}

// ---- records -------------------------------------------------------------------------------

json ToJson(const InfoRequestParameters& v) {
  return {{"getUserInventory", v.getUserInventory},
          {"getUserVirtualCurrency", v.getUserVirtualCurrency},
          {"getPlayerProfile", v.getPlayerProfile},
          {"getPlayerStatistics", v.getPlayerStatistics},
          {"getTitleData", v.getTitleData}};
}
void Read(const Fields& f, InfoRequestParameters& v) {
  v.getUserInventory = f.Bool("getUserInventory");
  v.getUserVirtualCurrency = f.Bool("getUserVirtualCurrency");
  v.getPlayerProfile = f.Bool("getPlayerProfile");
  v.getPlayerStatistics = f.Bool("getPlayerStatistics");
  v.getTitleData = f.Bool("getTitleData");
}

json ToJson(const PlayerProfile& v) {
  return {{"playerId", v.playerId}, {"displayName", v.displayName}, {"created", v.created}};
}
void Read(const Fields& f, PlayerProfile& v) {
  v.playerId = f.String("playerId");
  v.displayName = f.String("displayName");
  v.created = f.Int("created");
}

json ToJson(const ItemInstance& v) {
  return {{"itemId", v.itemId},
          {"itemInstanceId", v.itemInstanceId},
          {"itemClass", v.itemClass},
          {"catalogVersion", v.catalogVersion},
          {"unitPrice", v.unitPrice},
          {"unitCurrency", v.unitCurrency},
          {"purchaseDate", v.purchaseDate}};
}
void Read(const Fields& f, ItemInstance& v) {
  v.itemId = f.String("itemId");
  v.itemInstanceId = f.String("itemInstanceId");
  v.itemClass = f.String("itemClass");
  v.catalogVersion = f.String("catalogVersion");
  v.unitPrice = f.Int("unitPrice");
  v.unitCurrency = f.String("unitCurrency");
  v.purchaseDate = f.Int("purchaseDate");
}

json ToJson(const std::map<std::string, std::int64_t>& m) {
  json j = json::object();
  for (const auto& [k, n] : m) j[k] = n;
  return j;
}
void ReadIntMap(const Fields& owner, const json& j, const std::string& name, std::map<std::string, std::int64_t>& out) {
  if (!j.is_object()) Fail(owner.fault(), name + " must be an object");
  for (auto it = j.begin(); it != j.end(); ++it) out[it.key()] = owner.AsInt(it.value(), name + "." + it.key());
}

json ToJson(const CatalogItem& v) {
  return {{"itemId", v.itemId},
          {"itemClass", v.itemClass},
          {"catalogVersion", v.catalogVersion},
          {"displayName", v.displayName},
          {"virtualCurrencyPrices", ToJson(v.virtualCurrencyPrices)}};
}
void Read(const Fields& f, CatalogItem& v) {
  v.itemId = f.String("itemId");
  v.itemClass = f.String("itemClass");
  v.catalogVersion = f.String("catalogVersion");
  v.displayName = f.String("displayName");
  if (const json* p = f.Object("virtualCurrencyPrices"))
    ReadIntMap(f, *p, f.Name("virtualCurrencyPrices"), v.virtualCurrencyPrices);
}

json ToJson(const StatisticValue& v) {
  return {{"statisticName", v.statisticName}, {"value", v.value}, {"version", v.version}};
}
void Read(const Fields& f, StatisticValue& v) {
  v.statisticName = f.String("statisticName");
  v.value = f.Int("value");
  v.version = f.Int("version");
}

json ToJson(const StatisticUpdate& v) { return {{"statisticName", v.statisticName}, {"value", v.value}}; }
void Read(const Fields& f, StatisticUpdate& v) {
  v.statisticName = f.String("statisticName", true);
  v.value = f.Int("value", 0, true);
}

json ToJson(const LeaderboardEntry& v) {
  return {
      {"playerId", v.playerId}, {"displayName", v.displayName}, {"statValue", v.statValue}, {"position", v.position}};
}
void Read(const Fields& f, LeaderboardEntry& v) {
  v.playerId = f.String("playerId");
  v.displayName = f.String("displayName");
  v.statValue = f.Int("statValue");
  v.position = f.Int("position");
}

template <class T>
json ToJsonList(const std::vector<T>& list) {
  json j = json::array();
  for (const auto& v : list) j.push_back(ToJson(v));
  return j;
}
template <class T>
void ReadList(const Fields& owner, const char* key, std::vector<T>& out) {
  const json* a = owner.Array(key);
  if (!a) return;
  for (std::size_t i = 0; i < a->size(); ++i) {
    T v;
    Read(Fields((*a)[i], owner.Name(key) + "[" + std::to_string(i) + "]", owner.fault()), v);
    out.push_back(std::move(v));
  }
}

json ToJson(const InfoResultPayload& v) {
  json j = json::object();
  if (v.playerProfile) j["playerProfile"] = ToJson(*v.playerProfile);
  if (v.userInventory) j["userInventory"] = ToJsonList(*v.userInventory);
  if (v.userVirtualCurrency) j["userVirtualCurrency"] = ToJson(*v.userVirtualCurrency);
  if (v.playerStatistics) j["playerStatistics"] = ToJsonList(*v.playerStatistics);
  if (v.titleData) j["titleData"] = *v.titleData;
  return j;
}
void Read(const Fields& f, InfoResultPayload& v) {
  if (const json* p = f.Object("playerProfile")) {
    v.playerProfile.emplace();
    Read(Fields(*p, f.Name("playerProfile"), f.fault()), *v.playerProfile);
  }
  if (f.Array("userInventory")) {
    v.userInventory.emplace();
    ReadList(f, "userInventory", *v.userInventory);
  }
  if (const json* c = f.Object("userVirtualCurrency")) {
    v.userVirtualCurrency.emplace();
    ReadIntMap(f, *c, f.Name("userVirtualCurrency"), *v.userVirtualCurrency);
  }
  if (f.Array("playerStatistics")) {
    v.playerStatistics.emplace();
    ReadList(f, "playerStatistics", *v.playerStatistics);
  }
  if (const json* t = f.Object("titleData")) {
    v.titleData.emplace();
    for (auto it = t->begin(); it != t->end(); ++it) {
      if (!it.value().is_string()) Fail(f.fault(), f.Name("titleData") + "." + it.key() + " must be a string");
      (*v.titleData)[it.key()] = it.value().get<std::string>();
    }
  }
}

// ---- client operations -------------------------------------------------------------------------

json ToJson(const LoginWithCustomIdRequest& v) {
  return {{"titleId", v.titleId},
          {"createAccount", v.createAccount},
          {"customId", v.customId},
          {"infoRequestParameters", ToJson(v.infoRequestParameters)}};
}
void Read(const Fields& f, LoginWithCustomIdRequest& v) {
  v.titleId = f.String("titleId", true);
  v.createAccount = f.Bool("createAccount");
  v.customId = f.String("customId", true);
  if (const json* p = f.Object("infoRequestParameters"))
    Read(Fields(*p, f.Name("infoRequestParameters"), f.fault()), v.infoRequestParameters);
}

json ToJson(const LoginWithSignInRequest& v) {
  return {{"titleId", v.titleId},
          {"createAccount", v.createAccount},
          {"serverAuthCode", v.serverAuthCode},
          {"infoRequestParameters", ToJson(v.infoRequestParameters)}};
}
void Read(const Fields& f, LoginWithSignInRequest& v) {
  v.titleId = f.String("titleId", true);
  v.createAccount = f.Bool("createAccount");
  v.serverAuthCode = f.String("serverAuthCode", true);
  if (const json* p = f.Object("infoRequestParameters"))
    Read(Fields(*p, f.Name("infoRequestParameters"), f.fault()), v.infoRequestParameters);
}

json ToJson(const LoginResult& v) {
  return {{"playerId", v.playerId},
          {"sessionTicket", v.sessionTicket},
          {"newlyCreated", v.newlyCreated},
          {"ticketExpires", v.ticketExpires},
          {"infoResultPayload", ToJson(v.infoResultPayload)}};
}
void Read(const Fields& f, LoginResult& v) {
  v.playerId = f.String("playerId", true);
  v.sessionTicket = f.String("sessionTicket", true);
  v.newlyCreated = f.Bool("newlyCreated");
  v.ticketExpires = f.Int("ticketExpires");
  if (const json* p = f.Object("infoResultPayload"))
    Read(Fields(*p, f.Name("infoResultPayload"), f.fault()), v.infoResultPayload);
}

json ToJson(const LinkSignInAccountRequest& v) {
  return {{"serverAuthCode", v.serverAuthCode}, {"forceLink", v.forceLink}};
}
void Read(const Fields& f, LinkSignInAccountRequest& v) {
  v.serverAuthCode = f.String("serverAuthCode", true);
  v.forceLink = f.Bool("forceLink");
}

json ToJson(const UpdateDisplayNameRequest& v) { return {{"displayName", v.displayName}}; }
void Read(const Fields& f, UpdateDisplayNameRequest& v) { v.displayName = f.String("displayName", true); }
json ToJson(const UpdateDisplayNameResult& v) { return {{"displayName", v.displayName}}; }
void Read(const Fields& f, UpdateDisplayNameResult& v) { v.displayName = f.String("displayName"); }

json ToJson(const GetCatalogItemsRequest& v) { return {{"catalogVersion", v.catalogVersion}}; }
void Read(const Fields& f, GetCatalogItemsRequest& v) { v.catalogVersion = f.String("catalogVersion", true); }
json ToJson(const GetCatalogItemsResult& v) { return {{"catalog", ToJsonList(v.catalog)}}; }
void Read(const Fields& f, GetCatalogItemsResult& v) { ReadList(f, "catalog", v.catalog); }

json ToJson(const GetServerTimeResult& v) {
  return {{"ticks", v.ticks}, {"unixMicros", v.unixMicros}, {"time", v.time}};
}
void Read(const Fields& f, GetServerTimeResult& v) {
  v.ticks = f.Int("ticks", 0, true);
  v.unixMicros = f.Int("unixMicros");
  v.time = f.String("time");
}

json ToJson(const GetUserInventoryResult& v) {
  return {{"inventory", ToJsonList(v.inventory)}, {"virtualCurrency", ToJson(v.virtualCurrency)}};
}
void Read(const Fields& f, GetUserInventoryResult& v) {
  ReadList(f, "inventory", v.inventory);
  if (const json* c = f.Object("virtualCurrency")) ReadIntMap(f, *c, f.Name("virtualCurrency"), v.virtualCurrency);
}

json ToJson(const PurchaseItemRequest& v) {
  return {{"catalogVersion", v.catalogVersion},
          {"itemId", v.itemId},
          {"virtualCurrency", v.virtualCurrency},
          {"price", v.price}};
}
void Read(const Fields& f, PurchaseItemRequest& v) {
  v.catalogVersion = f.String("catalogVersion", true);
  v.itemId = f.String("itemId", true);
  v.virtualCurrency = f.String("virtualCurrency", true);
  v.price = f.Int("price");  // absent = 0, the form a free item is bought in
}
json ToJson(const PurchaseItemResult& v) { return {{"items", ToJsonList(v.items)}, {"balance", v.balance}}; }
void Read(const Fields& f, PurchaseItemResult& v) {
  ReadList(f, "items", v.items);
  v.balance = f.Int("balance");
}

json ToJson(const UpdatePlayerStatisticsRequest& v) { return {{"statistics", ToJsonList(v.statistics)}}; }
void Read(const Fields& f, UpdatePlayerStatisticsRequest& v) {
  f.Need("statistics");
  ReadList(f, "statistics", v.statistics);
}

json ToJson(const GetLeaderboardRequest& v) {
  return {
      {"statisticName", v.statisticName}, {"startPosition", v.startPosition}, {"maxResultsCount", v.maxResultsCount}};
}
void Read(const Fields& f, GetLeaderboardRequest& v) {
  v.statisticName = f.String("statisticName", true);
  v.startPosition = f.Int("startPosition", 0);
  v.maxResultsCount = f.Int("maxResultsCount", 50);
}
json ToJson(const GetLeaderboardAroundPlayerRequest& v) {
  return {{"statisticName", v.statisticName}, {"maxResultsCount", v.maxResultsCount}};
}
void Read(const Fields& f, GetLeaderboardAroundPlayerRequest& v) {
  v.statisticName = f.String("statisticName", true);
  v.maxResultsCount = f.Int("maxResultsCount", 1);
}
json ToJson(const GetLeaderboardResult& v) {
  return {{"leaderboard", ToJsonList(v.leaderboard)}, {"version", v.version}};
}
void Read(const Fields& f, GetLeaderboardResult& v) {
  ReadList(f, "leaderboard", v.leaderboard);
  v.version = f.Int("version");
}

json ToJson(const ValidateSessionResult& v) { return {{"playerId", v.playerId}, {"ticketExpires", v.ticketExpires}}; }
void Read(const Fields& f, ValidateSessionResult& v) {
  v.playerId = f.String("playerId", true);
  v.ticketExpires = f.Int("ticketExpires");
}

json ToJson(const RedeemStoreReceiptRequest& v) { return {{"receipt", v.receipt}, {"signature", v.signature}}; }
void Read(const Fields& f, RedeemStoreReceiptRequest& v) {
  v.receipt = f.String("receipt", true);
  v.signature = f.String("signature", true);
}
json ToJson(const RedeemStoreReceiptResult& v) {
  return {{"orderId", v.orderId}, {"productId", v.productId}, {"amount", v.amount}, {"balance", v.balance}};
}
void Read(const Fields& f, RedeemStoreReceiptResult& v) {
  v.orderId = f.String("orderId");
  v.productId = f.String("productId");
  v.amount = f.Int("amount");
  v.balance = f.Int("balance");
}

// ---- server operations ---------------------------------------------------------------------------

json ToJson(const AuthenticateSessionTicketRequest& v) { return {{"sessionTicket", v.sessionTicket}}; }
void Read(const Fields& f, AuthenticateSessionTicketRequest& v) { v.sessionTicket = f.String("sessionTicket", true); }
json ToJson(const AuthenticateSessionTicketResult& v) {
  return {{"playerId", v.playerId}, {"ticketExpires", v.ticketExpires}};
}
void Read(const Fields& f, AuthenticateSessionTicketResult& v) {
  v.playerId = f.String("playerId", true);
  v.ticketExpires = f.Int("ticketExpires");
}

json ToJson(const AddUserVirtualCurrencyRequest& v) {
  return {{"playerId", v.playerId}, {"virtualCurrency", v.virtualCurrency}, {"amount", v.amount}};
}
void Read(const Fields& f, AddUserVirtualCurrencyRequest& v) {
  v.playerId = f.String("playerId", true);
  v.virtualCurrency = f.String("virtualCurrency", true);
  v.amount = f.Int("amount", 0, true);
}
json ToJson(const AddUserVirtualCurrencyResult& v) {
  return {{"playerId", v.playerId},
          {"virtualCurrency", v.virtualCurrency},
          {"balanceChange", v.balanceChange},
          {"balance", v.balance}};
}
void Read(const Fields& f, AddUserVirtualCurrencyResult& v) {
  v.playerId = f.String("playerId");
  v.virtualCurrency = f.String("virtualCurrency");
  v.balanceChange = f.Int("balanceChange");
  v.balance = f.Int("balance");
}

// Records without fields encode as {} and accept any object.
template <class T>
json EmptyToJson(const T&) {
  return json::object();
}
json ToJson(const LinkSignInAccountResult& v) { return EmptyToJson(v); }
json ToJson(const GetServerTimeRequest& v) { return EmptyToJson(v); }
json ToJson(const GetUserInventoryRequest& v) { return EmptyToJson(v); }
json ToJson(const UpdatePlayerStatisticsResult& v) { return EmptyToJson(v); }
json ToJson(const ValidateSessionRequest& v) { return EmptyToJson(v); }
void Read(const Fields&, LinkSignInAccountResult&) {}
void Read(const Fields&, GetServerTimeRequest&) {}
void Read(const Fields&, GetUserInventoryRequest&) {}
void Read(const Fields&, UpdatePlayerStatisticsResult&) {}
void Read(const Fields&, ValidateSessionRequest&) {}

}  // namespace

template <class T>
std::string EncodeBody(const T& value) {
  return ToJson(value).dump(-1, ' ', false, json::error_handler_t::replace);
}

template <class T>
T DecodeBody(std::string_view text, ErrorCode fault) {
  // An empty body is the empty request of an operation without fields.
  json j = text.empty() ? json::object() : Parse(text, fault);
  T value;
  try {
    Read(Fields(j, "", fault), value);
  } catch (const json::exception& e) {
    Fail(fault, std::string("bad JSON value: ") + e.what());
  }
  return value;
}

#define VANTRELL_BACKEND_RECORD(T)              \
  template std::string EncodeBody<T>(const T&); \
  template T DecodeBody<T>(std::string_view, ErrorCode);
VANTRELL_BACKEND_RECORD(LoginWithCustomIdRequest)
VANTRELL_BACKEND_RECORD(LoginWithSignInRequest)
VANTRELL_BACKEND_RECORD(LoginResult)
VANTRELL_BACKEND_RECORD(LinkSignInAccountRequest)
VANTRELL_BACKEND_RECORD(LinkSignInAccountResult)
VANTRELL_BACKEND_RECORD(UpdateDisplayNameRequest)
VANTRELL_BACKEND_RECORD(UpdateDisplayNameResult)
VANTRELL_BACKEND_RECORD(GetCatalogItemsRequest)
VANTRELL_BACKEND_RECORD(GetCatalogItemsResult)
VANTRELL_BACKEND_RECORD(GetServerTimeRequest)
VANTRELL_BACKEND_RECORD(GetServerTimeResult)
VANTRELL_BACKEND_RECORD(GetUserInventoryRequest)
VANTRELL_BACKEND_RECORD(GetUserInventoryResult)
VANTRELL_BACKEND_RECORD(PurchaseItemRequest)
VANTRELL_BACKEND_RECORD(PurchaseItemResult)
VANTRELL_BACKEND_RECORD(UpdatePlayerStatisticsRequest)
VANTRELL_BACKEND_RECORD(UpdatePlayerStatisticsResult)
VANTRELL_BACKEND_RECORD(GetLeaderboardRequest)
VANTRELL_BACKEND_RECORD(GetLeaderboardAroundPlayerRequest)
VANTRELL_BACKEND_RECORD(GetLeaderboardResult)
VANTRELL_BACKEND_RECORD(ValidateSessionRequest)
VANTRELL_BACKEND_RECORD(ValidateSessionResult)
VANTRELL_BACKEND_RECORD(RedeemStoreReceiptRequest)
VANTRELL_BACKEND_RECORD(RedeemStoreReceiptResult)
VANTRELL_BACKEND_RECORD(AuthenticateSessionTicketRequest)
VANTRELL_BACKEND_RECORD(AuthenticateSessionTicketResult)
VANTRELL_BACKEND_RECORD(AddUserVirtualCurrencyRequest)
VANTRELL_BACKEND_RECORD(AddUserVirtualCurrencyResult)
#undef VANTRELL_BACKEND_RECORD

std::string EncodeError(const BackendError& error) {
  json e = {{"code", error.code}, {"name", error.name}, {"message", error.message}};
  if (!error.details.empty()) {
    json d = json::parse(error.details, nullptr, false);
    e["details"] = d.is_discarded() ? json(error.details) : d;
  }
  return json{{"error", e}}.dump(-1, ' ', false, json::error_handler_t::replace);
}

BackendError DecodeError(std::string_view text, int status) {
  auto malformed = [status] {
    return BackendError::Make(ErrorCode::MalformedResponse,
                              "unexpected answer with HTTP status " + std::to_string(status));
  };
  json j = json::parse(text.begin(), text.end(), nullptr, false);
  if (!j.is_object() || !j.contains("error") || !j["error"].is_object()) return malformed();
  const json& e = j["error"];
  if (!e.contains("code") || !e["code"].is_number_integer()) return malformed();
  BackendError out;
  out.code = e["code"].get<int>();
  if (e.contains("name") && e["name"].is_string()) out.name = e["name"].get<std::string>();
  if (e.contains("message") && e["message"].is_string()) out.message = e["message"].get<std::string>();
  if (e.contains("details") && !e["details"].is_null())
    out.details = e["details"].dump(-1, ' ', false, json::error_handler_t::replace);
  return out;
}

}  // namespace protocol::backend
