/*
 * Turns the backend's request, result and error records into JSON text and back. Each record with
 * fields has one Fields overload that names its members, and the same overload is run with a
 * Writer to build JSON or with a Reader to check and fill the record. EncodeBody and DecodeBody
 * start these passes, which recurse through optionals, lists, maps and nested records. Bad input
 * surfaces as a BackendException carrying the code the caller passed in, whereas DecodeError
 * reports an unusable error reply as a MalformedResponse value.
 */
#include "protocol/backend/BackendJson.hpp"

#include <nlohmann/json.hpp>
#include <type_traits>

namespace protocol::backend {

using nlohmann::json;

namespace {

constexpr int kMaxDepth = 16;  // our records nest three deep; anything deeper is not ours

// Details hold {"field": ...} only when a field name is given, so a fault of the whole text, such
// as malformed JSON, has none.
[[noreturn]] void Fail(ErrorCode fault, const std::string& message, const std::string& field = {}) {
  throw BackendException(
      BackendError::Make(fault, message, field.empty() ? std::string() : json{{"field", field}}.dump()));
}

// Only reading honours this. Required means present and not null: an empty string, an empty array
// or a 0 still passes, so value rules have to be checked by whoever uses the record.
enum Presence { kOptional, kRequired };

// These traits pick the branch in Encode and Decode. A container they don't match, such as a map
// with non-string keys, would fall through to the record branch there.
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
template <class T>
struct IsMap : std::false_type {};
template <class T>
struct IsMap<std::map<std::string, T>> : std::true_type {};

// ---- the records: one field list serves reading and writing --------------------------------------
// io(key, member) or io(key, member, kRequired). A reader leaves an absent optional member at its
// default; a writer omits an empty std::optional.

template <class IO, class R>
void Fields(IO&, R&) {}  // records without fields: {} on the wire, any object accepted

template <class IO>
void Fields(IO& io, InfoRequestParameters& v) {
  io("getUserInventory", v.getUserInventory);
  io("getUserVirtualCurrency", v.getUserVirtualCurrency);
  io("getPlayerProfile", v.getPlayerProfile);
  io("getPlayerStatistics", v.getPlayerStatistics);
  io("getTitleData", v.getTitleData);
}
template <class IO>
void Fields(IO& io, PlayerProfile& v) {
  io("playerId", v.playerId);
  io("displayName", v.displayName);
  io("created", v.created);
}
template <class IO>
void Fields(IO& io, ItemInstance& v) {
  io("itemId", v.itemId);
  io("itemInstanceId", v.itemInstanceId);
  io("itemClass", v.itemClass);
  io("catalogVersion", v.catalogVersion);
  io("unitPrice", v.unitPrice);
  io("unitCurrency", v.unitCurrency);
  io("purchaseDate", v.purchaseDate);
}
template <class IO>
void Fields(IO& io, CatalogItem& v) {
  io("itemId", v.itemId);
  io("itemClass", v.itemClass);
  io("catalogVersion", v.catalogVersion);
  io("displayName", v.displayName);
  io("virtualCurrencyPrices", v.virtualCurrencyPrices);
}
template <class IO>
void Fields(IO& io, StatisticValue& v) {
  io("statisticName", v.statisticName);
  io("value", v.value);
  io("version", v.version);
}
template <class IO>
void Fields(IO& io, StatisticUpdate& v) {
  // Both are checked for each array element, and the error names the element: a first entry
  // without a value fails as "statistics[0].value is required".
  io("statisticName", v.statisticName, kRequired);
  io("value", v.value, kRequired);
}
template <class IO>
void Fields(IO& io, LeaderboardEntry& v) {
  io("playerId", v.playerId);
  io("displayName", v.displayName);
  io("statValue", v.statValue);
  io("position", v.position);
}
template <class IO>
void Fields(IO& io, InfoResultPayload& v) {
  io("playerProfile", v.playerProfile);
  io("userInventory", v.userInventory);
  io("userVirtualCurrency", v.userVirtualCurrency);
  io("playerStatistics", v.playerStatistics);
  io("titleData", v.titleData);
}

// client operations
template <class IO>
void Fields(IO& io, LoginWithCustomIdRequest& v) {
  // On reading, the calls run in this order and the first failure ends the pass, so {} is answered
  // with "titleId is required" and customId is never looked at.
  io("titleId", v.titleId, kRequired);
  io("createAccount", v.createAccount);
  io("customId", v.customId, kRequired);
  io("infoRequestParameters", v.infoRequestParameters);
}
template <class IO>
void Fields(IO& io, LoginWithSignInRequest& v) {
  io("titleId", v.titleId, kRequired);
  io("createAccount", v.createAccount);
  io("serverAuthCode", v.serverAuthCode, kRequired);
  io("infoRequestParameters", v.infoRequestParameters);
}
template <class IO>
void Fields(IO& io, LoginResult& v) {
  // Replies are checked as well: a login result without a player id or ticket is refused on
  // decoding, while the other members may be missing and keep their defaults.
  io("playerId", v.playerId, kRequired);
  io("sessionTicket", v.sessionTicket, kRequired);
  io("newlyCreated", v.newlyCreated);
  io("ticketExpires", v.ticketExpires);
  io("infoResultPayload", v.infoResultPayload);
}
template <class IO>
void Fields(IO& io, LinkSignInAccountRequest& v) {
  io("serverAuthCode", v.serverAuthCode, kRequired);
  io("forceLink", v.forceLink);
}
template <class IO>
void Fields(IO& io, UpdateDisplayNameRequest& v) {
  io("displayName", v.displayName, kRequired);
}
template <class IO>
void Fields(IO& io, UpdateDisplayNameResult& v) {
  io("displayName", v.displayName);
}
template <class IO>
void Fields(IO& io, GetCatalogItemsRequest& v) {
  io("catalogVersion", v.catalogVersion, kRequired);
}
template <class IO>
void Fields(IO& io, GetCatalogItemsResult& v) {
  io("catalog", v.catalog);
}
template <class IO>
void Fields(IO& io, GetServerTimeResult& v) {
  io("ticks", v.ticks, kRequired);
  io("unixMicros", v.unixMicros);
  io("time", v.time);
}
template <class IO>
void Fields(IO& io, GetUserInventoryResult& v) {
  io("inventory", v.inventory);
  io("virtualCurrency", v.virtualCurrency);
}
template <class IO>
void Fields(IO& io, PurchaseItemRequest& v) {
  io("catalogVersion", v.catalogVersion, kRequired);
  io("itemId", v.itemId, kRequired);
  io("virtualCurrency", v.virtualCurrency, kRequired);
  // Required: an absent price must not pass for a free item's 0.
  io("price", v.price, kRequired);
}
template <class IO>
void Fields(IO& io, PurchaseItemResult& v) {
  io("items", v.items);
  io("balance", v.balance);
}
template <class IO>
void Fields(IO& io, UpdatePlayerStatisticsRequest& v) {
  // An empty array satisfies this; only a missing or null list is refused.
  io("statistics", v.statistics, kRequired);
}
template <class IO>
void Fields(IO& io, GetLeaderboardRequest& v) {
  io("statisticName", v.statisticName, kRequired);
  // An absent position or count is no error here; the record's own default stands.
  io("startPosition", v.startPosition);
  io("maxResultsCount", v.maxResultsCount);
}
template <class IO>
void Fields(IO& io, GetLeaderboardAroundPlayerRequest& v) {
  io("statisticName", v.statisticName, kRequired);
  io("maxResultsCount", v.maxResultsCount);
}
template <class IO>
void Fields(IO& io, GetLeaderboardResult& v) {
  io("leaderboard", v.leaderboard);
  io("version", v.version);
}
template <class IO>
void Fields(IO& io, ValidateSessionResult& v) {
  io("playerId", v.playerId, kRequired);
  io("ticketExpires", v.ticketExpires);
}
template <class IO>
void Fields(IO& io, RedeemStoreReceiptRequest& v) {
  io("receipt", v.receipt, kRequired);
  io("signature", v.signature, kRequired);
}
template <class IO>
void Fields(IO& io, RedeemStoreReceiptResult& v) {
  io("orderId", v.orderId);
  io("productId", v.productId);
  io("amount", v.amount);
  io("balance", v.balance);
}

// server operations
template <class IO>
void Fields(IO& io, AuthenticateSessionTicketRequest& v) {
  io("sessionTicket", v.sessionTicket, kRequired);
}
template <class IO>
void Fields(IO& io, AuthenticateSessionTicketResult& v) {
  io("playerId", v.playerId, kRequired);
  io("ticketExpires", v.ticketExpires);
}
template <class IO>
void Fields(IO& io, AddUserVirtualCurrencyRequest& v) {
  io("playerId", v.playerId, kRequired);
  io("virtualCurrency", v.virtualCurrency, kRequired);
  // Required so that a call without an amount fails instead of going on with the record's default.
  io("amount", v.amount, kRequired);
}
template <class IO>
void Fields(IO& io, AddUserVirtualCurrencyResult& v) {
  io("playerId", v.playerId);
  io("virtualCurrency", v.virtualCurrency);
  io("balanceChange", v.balanceChange);
  io("balance", v.balance);
}

// ---- writing ------------------------------------------------------------------------------------

class Writer {
 public:
  json out = json::object();

  // An empty optional leaves no key at all, while empty strings, zeros, false and empty lists are
  // written out. The presence argument exists only so that the field lists can call Writer and
  // Reader alike.
  template <class T>
  void operator()(const char* key, const T& v, Presence = kOptional) {
    if constexpr (IsOptional<T>::value) {
      if (v) out[key] = Encode(*v);
    } else {
      out[key] = Encode(v);
    }
  }

  template <class T>
  static json Encode(const T& v) {
    // A new scalar type needs its own branch here and in Reader::Decode. Without one, a plain int,
    // for example, would count as a record without fields and be written as {}.
    if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, bool> || std::is_same_v<T, std::int64_t>) {
      return v;
    } else if constexpr (IsVector<T>::value) {
      json a = json::array();
      for (const auto& e : v) a.push_back(Encode(e));
      return a;
    } else if constexpr (IsMap<T>::value) {
      json o = json::object();
      for (const auto& [k, e] : v) o[k] = Encode(e);
      return o;
    } else {
      Writer w;
      // The cast also decides which overload is chosen. The record overloads take a non-const
      // reference, so a const record would match only the generic empty Fields and silently come
      // out as {}.
      Fields(w, const_cast<T&>(v));  // a writer only reads the members
      // A member of a local object is not moved implicitly on return, so the explicit move saves
      // copying the whole tree.
      return std::move(w.out);
    }
  }
};

// ---- reading: strict about types, tolerant of unknown members -----------------------------------

class Reader {
 public:
  // Keeps a reference to the JSON, which must outlive the reader. The path in where_ is empty for
  // the top-level record and grows with nesting, for use in error messages.
  Reader(const json& j, std::string where, ErrorCode fault) : j_(j), where_(std::move(where)), fault_(fault) {
    if (!j_.is_object()) Fail(fault_, where_ + " must be an object", where_);
  }

  template <class T>
  void operator()(const char* key, T& v, Presence presence = kOptional) {
    const std::string name = where_.empty() ? std::string(key) : where_ + "." + key;
    auto it = j_.find(key);
    // An explicit null counts as absent, so it fails a required field and leaves an optional one
    // at its default. This holds for record members only: a null inside an array or map goes
    // straight to Decode and fails the type check there.
    if (it == j_.end() || it->is_null()) {
      if (presence == kRequired) Fail(fault_, name + " is required", name);
      return;
    }
    Decode(*it, name, v);
  }

 private:
  template <class T>
  void Decode(const json& j, const std::string& name, T& v) const {
    if constexpr (std::is_same_v<T, std::string>) {
      if (!j.is_string()) Fail(fault_, name + " must be a string", name);
      v = j.get_ref<const std::string&>();
      // One rule for every store behind the API: a NUL would cut a text short in some of them (libpq
      // takes C strings), so two texts that differ after it could be taken for one.
      if (v.find('\0') != std::string::npos) Fail(fault_, name + " must not contain a NUL character", name);
    } else if constexpr (std::is_same_v<T, bool>) {
      if (!j.is_boolean()) Fail(fault_, name + " must be a boolean", name);
      v = j.get<bool>();
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
      // The library stores non-negative integers as unsigned and negative ones as signed, and its
      // integer test accepts both, so the unsigned case must come first to be range-checked.
      // 9223372036854775808 is thus "out of range" instead of wrapping to a negative number, -1
      // takes the other branch, and 5.0 is refused because it is stored as a float.
      if (j.is_number_unsigned()) {
        if (j.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
          Fail(fault_, name + " is out of range", name);
        v = static_cast<std::int64_t>(j.get<std::uint64_t>());
      } else {
        if (!j.is_number_integer()) Fail(fault_, name + " must be an integer", name);
        v = j.get<std::int64_t>();
      }
    } else if constexpr (IsOptional<T>::value) {
      // Null never gets here from a record member, so the optional is filled only when a value was
      // really sent.
      v.emplace();
      Decode(j, name, *v);
    } else if constexpr (IsVector<T>::value) {
      if (!j.is_array()) Fail(fault_, name + " must be an array", name);
      v.clear();
      v.reserve(j.size());
      // Each element is created in place and then filled, its index becoming part of the path, as
      // in "items[2].itemId" for a field of the third item.
      for (std::size_t i = 0; i < j.size(); ++i) Decode(j[i], name + "[" + std::to_string(i) + "]", v.emplace_back());
    } else if constexpr (IsMap<T>::value) {
      if (!j.is_object()) Fail(fault_, name + " must be an object", name);
      for (auto it = j.begin(); it != j.end(); ++it) Decode(it.value(), name + "." + it.key(), v[it.key()]);
    } else {
      // A nested record gets a reader of its own, which requires an object and passes the same
      // error code on to deeper levels.
      Reader r(j, name, fault_);
      Fields(r, v);
    }
  }

  const json& j_;
  std::string where_;
  ErrorCode fault_;
};

// Parses without library exceptions and reports both kinds of failure under the caller's error
// code.
json Parse(std::string_view text, ErrorCode fault) {
  bool tooDeep = false;
  // The depth is the number of containers around the current value, 0 for the outermost, so a
  // value inside 17 nested arrays is the first to be refused. Once the flag is set, every later
  // event is rejected too.
  json::parser_callback_t limit = [&tooDeep](int depth, json::parse_event_t, json&) {
    if (depth > kMaxDepth) tooDeep = true;
    return !tooDeep;
  };
  json j = json::parse(text.begin(), text.end(), limit, /*allow_exceptions=*/false);
  // Must come before any use of the result: after a rejection the parser has dropped values, and
  // what remains no longer represents the text.
  if (tooDeep) Fail(fault, "JSON nests too deep");
  if (j.is_discarded()) Fail(fault, "malformed JSON");
  return j;
}

// Compact output on one line. Invalid UTF-8 is replaced by U+FFFD, where the library's default
// would throw, so a bad byte in a name or message cannot stop a reply from being written.
std::string Dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

}  // namespace

template <class T>
std::string EncodeBody(const T& value) {
  return Dump(Writer::Encode(value));
}

template <class T>
T DecodeBody(std::string_view text, ErrorCode fault) {
  // An empty body is the empty request of an operation without fields.
  json j = text.empty() ? json::object() : Parse(text, fault);
  // Filled locally and returned only when complete; a failure throws, so no caller sees a
  // half-read record.
  T value;
  try {
    Reader r(j, "", fault);
    Fields(r, value);
  } catch (const json::exception& e) {
    // Translates exceptions of the JSON library alone. The reader's own BackendException is not
    // one of them and passes through with its field details intact.
    Fail(fault, std::string("bad JSON value: ") + e.what());
  }
  return value;
}

// The template bodies live in this file, so other files can link only to the types instantiated
// below. A new request or result needs a line here as well as its Fields overload; records used
// only inside others, such as ItemInstance, are instantiated through them.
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
  // Always an object, {} when there is nothing to add, so readers need not test for it.
  json d = error.details.empty() ? json::object() : json::parse(error.details, nullptr, false);
  // Details that don't parse, or parse to something other than an object, are kept as text: "oops"
  // becomes {"text":"oops"}.
  e["details"] = d.is_object() ? d : json{{"text", error.details}};
  return Dump(json{{"error", e}});
}

// Reads an error reply without assuming it came from the backend. An HTML page sent with status
// 502, for instance, yields MalformedResponse with that status in its message.
BackendError DecodeError(std::string_view text, int status) {
  auto malformed = [status] {
    return BackendError::Make(ErrorCode::MalformedResponse,
                              "unexpected answer with HTTP status " + std::to_string(status));
  };
  json j = json::parse(text.begin(), text.end(), nullptr, false);
  // Text that failed to parse is not an object either, so this test covers it. The contains checks
  // come first because indexing a const JSON object with a missing key is undefined.
  if (!j.is_object() || !j.contains("error") || !j["error"].is_object()) return malformed();
  const json& e = j["error"];
  if (!e.contains("code") || !e["code"].is_number_integer()) return malformed();
  BackendError out;
  // Stored as a plain number, so a code that ErrorCode doesn't list still reaches the caller; a
  // missing name or message just stays empty.
  out.code = e["code"].get<int>();
  if (e.contains("name") && e["name"].is_string()) out.name = e["name"].get<std::string>();
  if (e.contains("message") && e["message"].is_string()) out.message = e["message"].get<std::string>();
  // Reverses EncodeError: the {} it writes for "nothing to add" turns back into an empty string,
  // as does null.
  if (e.contains("details") && !e["details"].is_null() && !(e["details"].is_object() && e["details"].empty()))
    out.details = Dump(e["details"]);
  return out;
}

}  // namespace protocol::backend
