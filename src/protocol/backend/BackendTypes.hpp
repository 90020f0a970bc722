#pragma once
// Request and result records of every backend operation. Their JSON form lives in BackendJson; field
// names on the wire are the member names.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace protocol::backend {

// ---- shared records --------------------------------------------------------------------------

// Which parts of the account a login answer carries.
struct InfoRequestParameters {
  bool getUserInventory = false;
  bool getUserVirtualCurrency = false;
  bool getPlayerProfile = false;
  bool getPlayerStatistics = false;
  bool getTitleData = false;
};

struct PlayerProfile {
  std::string playerId;
  std::string displayName;   // empty until one is set
  std::int64_t created = 0;  // unix microseconds
};

// One owned (or just granted) item.
struct ItemInstance {
  std::string itemId;
  std::string itemInstanceId;
  std::string itemClass;
  std::string catalogVersion;
  std::int64_t unitPrice = 0;
  std::string unitCurrency;
  std::int64_t purchaseDate = 0;  // unix microseconds
};

struct CatalogItem {
  std::string itemId;
  std::string itemClass;
  std::string catalogVersion;
  std::string displayName;
  std::map<std::string, std::int64_t> virtualCurrencyPrices;
};

struct StatisticValue {
  std::string statisticName;
  std::int64_t value = 0;
  std::int64_t version = 0;  // 0 for a lifetime statistic, yyyymm for a monthly one
};

struct StatisticUpdate {
  std::string statisticName;
  std::int64_t value = 0;
};

struct LeaderboardEntry {
  std::string playerId;
  std::string displayName;
  std::int64_t statValue = 0;
  std::int64_t position = 0;  // 0-based
};

struct InfoResultPayload {
  std::optional<PlayerProfile> playerProfile;
  std::optional<std::vector<ItemInstance>> userInventory;
  std::optional<std::map<std::string, std::int64_t>> userVirtualCurrency;
  std::optional<std::vector<StatisticValue>> playerStatistics;
  std::optional<std::map<std::string, std::string>> titleData;
};

// ---- client operations -----------------------------------------------------------------------

struct LoginWithCustomIdRequest {
  std::string titleId;
  bool createAccount = false;
  std::string customId;
  InfoRequestParameters infoRequestParameters;
};

struct LoginWithSignInRequest {
  std::string titleId;
  bool createAccount = false;
  std::string serverAuthCode;
  InfoRequestParameters infoRequestParameters;
};

struct LoginResult {
  std::string playerId;
  std::string sessionTicket;
  bool newlyCreated = false;
  std::int64_t ticketExpires = 0;  // unix microseconds
  InfoResultPayload infoResultPayload;
};

struct LinkSignInAccountRequest {
  std::string serverAuthCode;
  bool forceLink = false;
};
struct LinkSignInAccountResult {};

struct UpdateDisplayNameRequest {
  std::string displayName;
};
struct UpdateDisplayNameResult {
  std::string displayName;  // as stored (trimmed)
};

struct GetCatalogItemsRequest {
  std::string catalogVersion;
};
struct GetCatalogItemsResult {
  std::vector<CatalogItem> catalog;
};

struct GetServerTimeRequest {};
struct GetServerTimeResult {
  std::int64_t ticks = 0;  // 100 ns since 0001-01-01 UTC
  std::int64_t unixMicros = 0;
  std::string time;  // ISO 8601, UTC
};

struct GetUserInventoryRequest {};
struct GetUserInventoryResult {
  std::vector<ItemInstance> inventory;
  std::map<std::string, std::int64_t> virtualCurrency;
};

struct PurchaseItemRequest {
  std::string catalogVersion;
  std::string itemId;
  std::string virtualCurrency;
  std::int64_t price = 0;
};
struct PurchaseItemResult {
  std::vector<ItemInstance> items;
  std::int64_t balance = 0;  // of the purchase currency, afterwards
};

struct UpdatePlayerStatisticsRequest {
  std::vector<StatisticUpdate> statistics;
};
struct UpdatePlayerStatisticsResult {};

struct GetLeaderboardRequest {
  std::string statisticName;
  std::int64_t startPosition = 0;
  std::int64_t maxResultsCount = 50;
};
struct GetLeaderboardAroundPlayerRequest {
  std::string statisticName;
  std::int64_t maxResultsCount = 1;
};
struct GetLeaderboardResult {
  std::vector<LeaderboardEntry> leaderboard;
  std::int64_t version = 0;
};

struct ValidateSessionRequest {};
struct ValidateSessionResult {
  std::string playerId;
  std::int64_t ticketExpires = 0;
};

// A store receipt: the store's payload text exactly as signed, and its signature (base64).
struct RedeemStoreReceiptRequest {
  std::string receipt;
  std::string signature;
};
struct RedeemStoreReceiptResult {
  std::string orderId;
  std::string productId;
  std::int64_t amount = 0;   // coins granted
  std::int64_t balance = 0;  // "VC" afterwards
};

// ---- server operations (need the server credential) ------------------------------------------

struct AuthenticateSessionTicketRequest {
  std::string sessionTicket;
};
struct AuthenticateSessionTicketResult {
  std::string playerId;
  std::int64_t ticketExpires = 0;
};

struct AddUserVirtualCurrencyRequest {
  std::string playerId;
  std::string virtualCurrency;
  std::int64_t amount = 0;
};
struct AddUserVirtualCurrencyResult {
  std::string playerId;
  std::string virtualCurrency;
  std::int64_t balanceChange = 0;
  std::int64_t balance = 0;
};

}  // namespace protocol::backend
