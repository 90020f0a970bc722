#pragma once
// The backend's account data over an SqlDatabase. Every method works inside the caller's transaction,
// so one call to the service is one transaction however many steps it takes. Callers pass hashes,
// never raw ids or tickets.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/backend/SqlDatabase.hpp"

namespace server::backend {

enum class IdentityKind { CustomId, SignIn };

struct StoredPlayer {
  std::int64_t id = 0;
  std::int64_t createdAt = 0;
  std::string displayName;
  std::int64_t balance = 0;
};

struct StoredItem {
  std::int64_t instanceId = 0;
  std::string itemId;
  std::string itemClass;
  std::string catalogVersion;
  std::int64_t unitPrice = 0;
  std::string unitCurrency;
  std::int64_t purchasedAt = 0;
};

struct StoredRank {
  std::int64_t playerId = 0;
  std::string displayName;
  std::int64_t value = 0;
  std::int64_t position = 0;
};

struct StatisticKey {
  std::string name;
  std::int64_t period = 0;  // 0 lifetime, yyyymm monthly
};

// A balance, grant or statistic would pass kMaxAmount; the transaction is rolled back.
class AmountOverflow : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class BackendStore {
 public:
  // Migrates the database to the newest schema.
  explicit BackendStore(std::shared_ptr<SqlDatabase> db);

  struct LoginOutcome {
    bool found = false;  // false: no account and none created
    std::int64_t playerId = 0;
    bool created = false;
    std::optional<StoredPlayer> player;                // the account's row, when the login read it on the way
    std::optional<std::vector<StoredItem>> inventory;  // its inventory, when asked for and read on the way
  };
  // Finds (or creates) the account of an identity and opens a session for it, dropping the player's
  // oldest sessions beyond `sessionsPerPlayer`.
  // `withInventory`: the caller will want the inventory too, which the login may read on the way.
  LoginOutcome Login(SqlTransaction& tx, IdentityKind kind, const std::string& keyHash, bool create,
                     std::int64_t initialBalance, const std::string& ticketHash, std::int64_t now,
                     std::int64_t expiresAt, std::int64_t sessionsPerPlayer, bool withInventory = false);

  struct Session {
    std::int64_t playerId = 0;
    std::int64_t expiresAt = 0;
  };
  std::optional<Session> FindSession(SqlTransaction& tx, const std::string& ticketHash, std::int64_t now);

  std::optional<StoredPlayer> FindPlayer(SqlTransaction& tx, std::int64_t playerId);
  std::vector<StoredItem> Inventory(SqlTransaction& tx, std::int64_t playerId);

  enum class LinkOutcome { Linked, ClaimedByOther, AlreadyLinkedOther };
  // Links an identity to the player; `force` moves it from another account and replaces the
  // player's own link of that kind.
  LinkOutcome Link(SqlTransaction& tx, std::int64_t playerId, IdentityKind kind, const std::string& keyHash,
                   bool force);

  // False when another player holds the name key.
  bool SetDisplayName(SqlTransaction& tx, std::int64_t playerId, const std::string& name, const std::string& nameKey);

  struct PurchaseOrder {
    std::string itemId;
    std::string itemClass;
    std::string catalogVersion;
    std::string currency;
    std::int64_t price = 0;                    // taken from the balance
    std::int64_t grant = 0;                    // added to the balance
    bool keep = true;                          // recorded in the inventory
    std::optional<std::int64_t> giftNotAfter;  // gift: the last claim must be at or before this
  };
  enum class PurchaseStatus { Ok, InsufficientFunds, GiftNotReady, NoPlayer };
  struct PurchaseOutcome {
    PurchaseStatus status = PurchaseStatus::NoPlayer;
    StoredItem item;
    std::int64_t balance = 0;
  };
  PurchaseOutcome Purchase(SqlTransaction& tx, std::int64_t playerId, const PurchaseOrder& order, std::int64_t now);

  // New balance, or nothing when there is no such player.
  std::optional<std::int64_t> AddCurrency(SqlTransaction& tx, std::int64_t playerId, std::int64_t amount,
                                          const std::string& reason, std::int64_t now);

  enum class RedeemStatus { Ok, Replay, NoPlayer };
  struct RedeemOutcome {
    RedeemStatus status = RedeemStatus::NoPlayer;
    std::int64_t balance = 0;
  };
  // Grants a store order's coins once per order id.
  RedeemOutcome Redeem(SqlTransaction& tx, std::int64_t playerId, const std::string& orderId,
                       const std::string& productId, std::int64_t amount, std::int64_t now);

  struct StatisticDelta {
    StatisticKey key;
    std::int64_t delta = 0;
  };
  void AddStatistics(SqlTransaction& tx, std::int64_t playerId, const std::vector<StatisticDelta>& deltas,
                     std::int64_t now);
  // Values of the given statistics (absent ones are left out).
  std::vector<std::pair<StatisticKey, std::int64_t>> Statistics(SqlTransaction& tx, std::int64_t playerId,
                                                                const std::vector<StatisticKey>& keys);

  // Ordered by value (high first), then by who reached it first.
  std::vector<StoredRank> Leaderboard(SqlTransaction& tx, const StatisticKey& key, std::int64_t start,
                                      std::int64_t count);
  // A window of `count` entries with the player in the middle; the player alone at value 0 when it has
  // no value yet.
  std::vector<StoredRank> LeaderboardAround(SqlTransaction& tx, const StatisticKey& key, std::int64_t playerId,
                                            std::int64_t count);

  // Records a sign-in code's nonce; false when it was seen before. Its own transaction: a code is
  // spent even when the login it came with fails afterwards.
  bool ConsumeCode(const std::string& nonceHash, std::int64_t expiresAt);

  // Deletes up to `batch` expired sessions and as many expired sign-in nonces; the rows deleted.
  std::int64_t Sweep(std::int64_t now, std::int64_t batch);

  SqlDatabase& database() { return *db_; }

 private:
  std::shared_ptr<SqlDatabase> db_;
};

}  // namespace server::backend
