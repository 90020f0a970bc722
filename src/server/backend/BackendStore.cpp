#include "server/backend/BackendStore.hpp"

#include "server/backend/BackendLimits.hpp"
#include "server/backend/Migrations.hpp"

namespace server::backend {

namespace {

// These strings are stored in identities.kind and form part of the lookup key, so changing one
// would cut existing accounts off from their sign-ins.
const char* KindText(IdentityKind kind) { return kind == IdentityKind::CustomId ? "custom" : "signin"; }

// Reads columns by position, so the SELECT list in Inventory must keep exactly this order.
StoredItem ItemFromRow(const SqlRows& r, std::size_t i) {
  StoredItem item;
  item.instanceId = r.Int(i, 0);
  item.itemId = r.Text(i, 1);
  item.itemClass = r.Text(i, 2);
  item.catalogVersion = r.Text(i, 3);
  item.unitPrice = r.Int(i, 4);
  item.unitCurrency = r.Text(i, 5);
  item.purchasedAt = r.Int(i, 6);
  return item;
}

// Used after a conditional UPDATE matched nothing, to tell a missing player from a condition that
// failed.
bool PlayerExists(SqlTransaction& tx, std::int64_t playerId) {
  return !tx.Exec("SELECT id FROM players WHERE id = ?", {playerId}).empty();
}

// Adds `delta` (> 0) to a balance unless the result would pass kMaxAmount; the new balance, or nothing
// when there is no such player. Throws AmountOverflow when there is one.
std::optional<std::int64_t> AddToBalance(SqlTransaction& tx, std::int64_t playerId, std::int64_t delta) {
  // The limit is moved to the other side of the comparison, so the sum is never formed when it
  // would be too large. If kMaxAmount were 1000 and delta 300, a balance of 700 would become 1000
  // and one of 701 would match no row. No ledger row is written here; the caller adds it with its
  // own reason.
  auto r =
      tx.Exec("UPDATE players SET vc_balance = vc_balance + ? WHERE id = ? AND vc_balance <= ? RETURNING vc_balance",
              {delta, playerId, kMaxAmount - delta});
  if (!r.empty()) return r.Int(0, 0);
  if (!PlayerExists(tx, playerId)) return std::nullopt;
  throw AmountOverflow("the balance would pass its largest value");
}

// LeaderboardAround counts the rows ahead of a player by these same three rules, so the two must
// change together. The player id settles equal values reached at the same time, which keeps pages
// stable. The outer spaces matter because the text is joined between other SQL pieces.
constexpr const char* kRankOrder = " ORDER BY s.value DESC, s.reached_at ASC, s.player_id ASC ";

constexpr const char* kInventoryQuery =
    "SELECT instance_id, item_id, item_class, catalog_version, unit_price, unit_currency, purchased_at "
    "FROM inventory WHERE player_id = ? ORDER BY instance_id";

}  // namespace

// The migration runs before any method can be called, so the queries can rely on the newest
// schema. The pointer is dereferenced here and must not be null.
BackendStore::BackendStore(std::shared_ptr<SqlDatabase> db) : db_(std::move(db)) { Migrate(*db_); }

BackendStore::LoginOutcome BackendStore::Login(SqlTransaction& tx, IdentityKind kind, const std::string& keyHash,
                                               bool create, std::int64_t initialBalance, const std::string& ticketHash,
                                               std::int64_t now, std::int64_t expiresAt, std::int64_t sessionsPerPlayer,
                                               bool withInventory) {
  LoginOutcome out;
  // Logins of one player run one after another from here on: each trim below must see the sessions
  // the others added, or parallel logins leave more than the cap (PostgreSQL's read committed lets two
  // trims each count only their own). SQLite runs one write transaction at a time anyway. On
  // PostgreSQL the same statement opens the session and reads the account, which saves two round
  // trips.
  bool opened = false;
  if (db_->dialect() == SqlDialect::Postgres) {
    auto found = tx.Exec(
        "WITH p AS (SELECT p.id, p.created_at, p.display_name, p.vc_balance FROM identities i "
        "JOIN players p ON p.id = i.player_id WHERE i.kind = ? AND i.key_hash = ? FOR UPDATE OF p), "
        "s AS (INSERT INTO sessions (ticket_hash, player_id, expires_at) SELECT ?::text, id, ?::bigint FROM p) "
        "SELECT id, created_at, display_name, vc_balance FROM p",
        {KindText(kind), keyHash, ticketHash, expiresAt});
    if (!found.empty()) {
      out.playerId = found.Int(0, 0);
      out.player = StoredPlayer{out.playerId, found.Int(0, 1), found.Text(0, 2), found.Int(0, 3)};
      opened = true;
    }
  } else if (auto found =
                 tx.Exec("SELECT player_id FROM identities WHERE kind = ? AND key_hash = ?", {KindText(kind), keyHash});
             !found.empty()) {
    out.playerId = found.Int(0, 0);
  }
  if (out.playerId == 0) {
    if (!create) return out;
    // Two first logins of one id at once: the loser's insert hits the primary key, and the caller
    // runs the login again, which then finds the winner's account.
    out.playerId =
        tx.Exec("INSERT INTO players (created_at, vc_balance) VALUES (?, ?) RETURNING id", {now, initialBalance})
            .Int(0, 0);
    if (initialBalance != 0)
      tx.Exec("INSERT INTO ledger (player_id, delta, reason, ref, at) VALUES (?, ?, 'initial', '', ?)",
              {out.playerId, initialBalance, now});
    tx.Exec("INSERT INTO identities (kind, key_hash, player_id) VALUES (?, ?, ?)",
            {KindText(kind), keyHash, out.playerId});
    out.created = true;
  }
  out.found = true;
  if (!opened)
    tx.Exec("INSERT INTO sessions (ticket_hash, player_id, expires_at) VALUES (?, ?, ?)",
            {ticketHash, out.playerId, expiresAt});
  // The newest sessions stay. The delete takes those from the first one past the cap down to at most
  // kSessionTrimBatch of them, found by two reads of (player_id, expires_at) in index order, so a
  // login costs the same however many logins the player made before, and SQLite needs no temporary
  // table for it (an IN list, or a sort on a column the index lacks, would build one per login).
  // Sessions that expire in the same microsecond as the last one kept stay with it.
  if (out.created) return out;
  static const std::string trim =
      "DELETE FROM sessions WHERE player_id = ? AND expires_at < "
      "(SELECT expires_at FROM sessions WHERE player_id = ? ORDER BY expires_at DESC LIMIT 1 OFFSET ?) "
      "AND expires_at >= COALESCE("
      "(SELECT expires_at FROM sessions WHERE player_id = ? ORDER BY expires_at DESC LIMIT 1 OFFSET ?), 0)";
  const std::initializer_list<SqlValue> trimParams{out.playerId, out.playerId, sessionsPerPlayer - 1, out.playerId,
                                                   sessionsPerPlayer + kSessionTrimBatch - 1};
  if (db_->dialect() == SqlDialect::Postgres && withInventory) {
    // One round trip for the trim and the inventory: PostgreSQL runs a DELETE inside WITH exactly once,
    // and this statement's snapshot, taken after the player's lock, sees every session of the player.
    std::vector<SqlValue> params(trimParams);
    params.emplace_back(out.playerId);
    static const std::string sql = "WITH trimmed AS (" + trim + ") " + kInventoryQuery;
    auto r = tx.Exec(sql, params);
    out.inventory.emplace();
    out.inventory->reserve(r.size());
    for (std::size_t i = 0; i < r.size(); ++i) out.inventory->push_back(ItemFromRow(r, i));
    return out;
  }
  tx.Exec(trim, trimParams);
  return out;
}

std::optional<BackendStore::Session> BackendStore::FindSession(SqlTransaction& tx, const std::string& ticketHash,
                                                               std::int64_t now) {
  // A session whose expiry equals `now` is already refused. Sweep deletes on `<=`, the exact
  // complement, so for the same `now` it never removes a session this query would accept.
  auto r =
      tx.Exec("SELECT player_id, expires_at FROM sessions WHERE ticket_hash = ? AND expires_at > ?", {ticketHash, now});
  if (r.empty()) return std::nullopt;
  return Session{r.Int(0, 0), r.Int(0, 1)};
}

std::optional<StoredPlayer> BackendStore::FindPlayer(SqlTransaction& tx, std::int64_t playerId) {
  auto r = tx.Exec("SELECT id, created_at, display_name, vc_balance FROM players WHERE id = ?", {playerId});
  if (r.empty()) return std::nullopt;
  // The values fill StoredPlayer in declaration order, so the column list and the struct's fields
  // must stay aligned.
  return StoredPlayer{r.Int(0, 0), r.Int(0, 1), r.Text(0, 2), r.Int(0, 3)};
}

std::vector<StoredItem> BackendStore::Inventory(SqlTransaction& tx, std::int64_t playerId) {
  std::vector<StoredItem> out;
  auto r = tx.Exec(kInventoryQuery, {playerId});
  out.reserve(r.size());
  for (std::size_t i = 0; i < r.size(); ++i) out.push_back(ItemFromRow(r, i));
  return out;
}

// Reads who holds this key and which key of this kind the player has, refuses conflicts unless
// `force` is set, then rewrites the rows so the player ends with this key as its one link of the
// kind.
BackendStore::LinkOutcome BackendStore::Link(SqlTransaction& tx, std::int64_t playerId, IdentityKind kind,
                                             const std::string& keyHash, bool force) {
  auto holder = tx.Exec("SELECT player_id FROM identities WHERE kind = ? AND key_hash = ?", {KindText(kind), keyHash});
  if (!holder.empty() && holder.Int(0, 0) == playerId) return LinkOutcome::Linked;  // already ours
  // The case where the player already holds this very key has returned above, so a row found here
  // is a different key.
  auto own = tx.Exec("SELECT key_hash FROM identities WHERE kind = ? AND player_id = ?", {KindText(kind), playerId});
  // When both conflicts apply, the claim by another account is the one reported.
  if (!holder.empty() && !force) return LinkOutcome::ClaimedByOther;
  if (!own.empty() && !force) return LinkOutcome::AlreadyLinkedOther;
  // The player's old link goes first; otherwise the UPDATE or INSERT below would leave it with two
  // identities of one kind.
  if (!own.empty()) tx.Exec("DELETE FROM identities WHERE kind = ? AND player_id = ?", {KindText(kind), playerId});
  // Moving the row keeps one owner per key. The previous holder loses this way of signing in and
  // gets nothing in its place.
  if (!holder.empty())
    tx.Exec("UPDATE identities SET player_id = ? WHERE kind = ? AND key_hash = ?", {playerId, KindText(kind), keyHash});
  else
    tx.Exec("INSERT INTO identities (kind, key_hash, player_id) VALUES (?, ?, ?)", {KindText(kind), keyHash, playerId});
  return LinkOutcome::Linked;
}

bool BackendStore::SetDisplayName(SqlTransaction& tx, std::int64_t playerId, const std::string& name,
                                  const std::string& nameKey) {
  // A concurrent rename to the same key between this check and the write fails on the unique key
  // (SqlConstraintError), which the caller reads as taken.
  if (!tx.Exec("SELECT id FROM players WHERE name_key = ? AND id <> ?", {nameKey, playerId}).empty()) return false;
  // The check above skips the player's own row, so a new spelling with an unchanged key is
  // accepted. An unknown player id matches no row and still yields true, so the caller has to know
  // that the player exists.
  tx.Exec("UPDATE players SET display_name = ?, name_key = ? WHERE id = ?", {name, nameKey, playerId});
  return true;
}

BackendStore::PurchaseOutcome BackendStore::Purchase(SqlTransaction& tx, std::int64_t playerId,
                                                     const PurchaseOrder& order, std::int64_t now) {
  PurchaseOutcome out;
  if (order.giftNotAfter) {
    auto claimed = tx.Exec(
        "UPDATE players SET last_gift_at = ? WHERE id = ? AND (last_gift_at IS NULL OR last_gift_at <= ?) "
        "RETURNING id",
        {now, playerId, *order.giftNotAfter});
    if (claimed.empty()) {
      out.status = PlayerExists(tx, playerId) ? PurchaseStatus::GiftNotReady : PurchaseStatus::NoPlayer;
      return out;
    }
  }
  const std::int64_t delta = order.grant - order.price;
  out.item.itemId = order.itemId;
  out.item.itemClass = order.itemClass;
  out.item.catalogVersion = order.catalogVersion;
  out.item.unitPrice = order.price;
  out.item.unitCurrency = order.currency;
  out.item.purchasedAt = now;
  // A plain purchase on PostgreSQL is one statement: the balance taken where it is checked, its ledger
  // row and the item, each of the inserts only when the update took the coins. On a remote database
  // each statement is a round trip, and those cost the backend more CPU than the statements' work.
  if (db_->dialect() == SqlDialect::Postgres && delta < 0 && order.keep && !order.giftNotAfter) {
    auto r = tx.Exec(
        "WITH paid AS (UPDATE players SET vc_balance = vc_balance - ? WHERE id = ? AND vc_balance >= ? "
        "RETURNING id, vc_balance), "
        "entry AS (INSERT INTO ledger (player_id, delta, reason, ref, at) "
        "SELECT id, ?::bigint, 'purchase', ?::text, ?::bigint FROM paid), "
        "item AS (INSERT INTO inventory (player_id, item_id, item_class, catalog_version, unit_price, unit_currency, "
        "purchased_at) SELECT id, ?::text, ?::text, ?::text, ?::bigint, ?::text, ?::bigint FROM paid "
        "RETURNING instance_id) "
        "SELECT paid.vc_balance, item.instance_id FROM paid, item",
        {-delta, playerId, -delta, delta, order.itemId, now, order.itemId, order.itemClass, order.catalogVersion,
         order.price, order.currency, now});
    if (r.empty()) {
      out.status = PlayerExists(tx, playerId) ? PurchaseStatus::InsufficientFunds : PurchaseStatus::NoPlayer;
      return out;
    }
    out.balance = r.Int(0, 0);
    out.item.instanceId = r.Int(0, 1);
    out.status = PurchaseStatus::Ok;
    return out;
  }
  std::optional<std::int64_t> balance;
  if (delta < 0) {
    // The balance is taken in the statement that checks it, so concurrent purchases cannot overspend.
    auto r =
        tx.Exec("UPDATE players SET vc_balance = vc_balance - ? WHERE id = ? AND vc_balance >= ? RETURNING vc_balance",
                {-delta, playerId, -delta});
    if (r.empty()) {
      out.status = PlayerExists(tx, playerId) ? PurchaseStatus::InsufficientFunds : PurchaseStatus::NoPlayer;
      return out;
    }
    balance = r.Int(0, 0);
  } else if (delta > 0) {
    balance = AddToBalance(tx, playerId, delta);
  } else {
    auto r = tx.Exec("SELECT vc_balance FROM players WHERE id = ?", {playerId});
    if (!r.empty()) balance = r.Int(0, 0);
  }
  if (!balance) {
    out.status = PurchaseStatus::NoPlayer;
    return out;
  }
  out.balance = *balance;
  std::int64_t entry = 0;
  if (delta != 0)
    entry = tx.Exec("INSERT INTO ledger (player_id, delta, reason, ref, at) VALUES (?, ?, ?, ?, ?) RETURNING entry_id",
                    {playerId, delta, order.keep ? "purchase" : "gift", order.itemId, now})
                .Int(0, 0);
  if (order.keep) {
    out.item.instanceId =
        tx.Exec(
              "INSERT INTO inventory (player_id, item_id, item_class, catalog_version, unit_price, "
              "unit_currency, purchased_at) VALUES (?, ?, ?, ?, ?, ?, ?) RETURNING instance_id",
              {playerId, order.itemId, order.itemClass, order.catalogVersion, order.price, order.currency, now})
            .Int(0, 0);
  } else {
    out.item.instanceId = -entry;  // a granted, not kept, item: named after its ledger entry
  }
  out.status = PurchaseStatus::Ok;
  return out;
}

std::optional<std::int64_t> BackendStore::AddCurrency(SqlTransaction& tx, std::int64_t playerId, std::int64_t amount,
                                                      const std::string& reason, std::int64_t now) {
  // `amount` must be above zero, as AddToBalance requires. The ledger row follows only once the
  // balance has changed, so an unknown player leaves no entry.
  const auto balance = AddToBalance(tx, playerId, amount);
  if (!balance) return std::nullopt;
  tx.Exec("INSERT INTO ledger (player_id, delta, reason, ref, at) VALUES (?, ?, ?, '', ?)",
          {playerId, amount, reason, now});
  return balance;
}

BackendStore::RedeemOutcome BackendStore::Redeem(SqlTransaction& tx, std::int64_t playerId, const std::string& orderId,
                                                 const std::string& productId, std::int64_t amount, std::int64_t now) {
  RedeemOutcome out;
  // Checked before the receipt is inserted, so an unknown player does not use up the order id.
  auto r = tx.Exec("SELECT vc_balance FROM players WHERE id = ?", {playerId});
  if (r.empty()) return out;
  // The receipt row itself is the guard against granting twice: only the call whose insert returns
  // a row goes on to add coins.
  auto fresh = tx.Exec(
      "INSERT INTO receipts (order_id, player_id, product_id, amount, at) VALUES (?, ?, ?, ?, ?) "
      "ON CONFLICT (order_id) DO NOTHING RETURNING order_id",
      {orderId, playerId, productId, amount, now});
  // The conflict is on the order id alone, so an order redeemed by a different player is a replay
  // too. `balance` stays 0 here and is not the player's real balance.
  if (fresh.empty()) {
    out.status = RedeemStatus::Replay;
    return out;
  }
  out.balance = r.Int(0, 0);
  if (amount > 0) {
    // The dereference relies on the player having been found above. If the amount would overflow,
    // the exception rolls the receipt back as well, so the order does not count as redeemed.
    out.balance = *AddToBalance(tx, playerId, amount);
    tx.Exec("INSERT INTO ledger (player_id, delta, reason, ref, at) VALUES (?, ?, 'receipt', ?, ?)",
            {playerId, amount, productId, now});
  }
  out.status = RedeemStatus::Ok;
  return out;
}

void BackendStore::AddStatistics(SqlTransaction& tx, std::int64_t playerId, const std::vector<StatisticDelta>& deltas,
                                 std::int64_t now) {
  // Deltas are applied one by one, and an overflow in any of them throws, so the caller's rollback
  // drops the earlier ones too.
  for (const auto& d : deltas) {
    // A zero post creates the entry but does not move an existing one's "reached" time. A positive
    // one that would pass kMaxAmount changes nothing and returns no row.
    auto r = tx.Exec(
        "INSERT INTO statistics (player_id, name, period, value, reached_at) VALUES (?, ?, ?, ?, ?) "
        "ON CONFLICT (player_id, name, period) DO UPDATE SET value = statistics.value + excluded.value, "
        "reached_at = excluded.reached_at WHERE excluded.value <> 0 AND statistics.value <= ? RETURNING value",
        {playerId, d.key.name, d.key.period, d.delta, now, kMaxAmount - d.delta});
    // A zero delta on an existing entry also returns no row, by design of the WHERE clause, so an
    // empty result means overflow only for a nonzero delta.
    if (r.empty() && d.delta != 0) throw AmountOverflow("the statistic would pass its largest value");
  }
}

std::vector<std::pair<StatisticKey, std::int64_t>> BackendStore::Statistics(SqlTransaction& tx, std::int64_t playerId,
                                                                            const std::vector<StatisticKey>& keys) {
  std::vector<std::pair<StatisticKey, std::int64_t>> out;
  if (keys.empty()) return out;
  // One statement for all keys (one round trip); its text depends only on their number, so it is
  // prepared once per number.
  std::string sql = "SELECT name, period, value FROM statistics WHERE player_id = ? AND (";
  std::vector<SqlValue> params{playerId};
  for (std::size_t i = 0; i < keys.size(); ++i) {
    sql += i ? " OR (name = ? AND period = ?)" : "(name = ? AND period = ?)";
    params.emplace_back(std::string_view(keys[i].name));
    params.emplace_back(keys[i].period);
  }
  sql += ")";
  auto r = tx.Exec(sql, params);
  // In the order of the keys, as before.
  for (const auto& k : keys)
    for (std::size_t i = 0; i < r.size(); ++i)
      if (r.Text(i, 0) == k.name && r.Int(i, 1) == k.period) out.emplace_back(k, r.Int(i, 2));
  return out;
}

std::vector<StoredRank> BackendStore::Leaderboard(SqlTransaction& tx, const StatisticKey& key, std::int64_t start,
                                                  std::int64_t count) {
  static const std::string sql =
      std::string(
          "SELECT s.player_id, p.display_name, s.value FROM statistics s JOIN players p ON p.id = s.player_id "
          "WHERE s.name = ? AND s.period = ?") +
      kRankOrder + "LIMIT ? OFFSET ?";
  std::vector<StoredRank> out;
  // The arguments follow the SQL text, LIMIT before OFFSET, which is the reverse of this method's
  // own parameter order.
  auto r = tx.Exec(sql, {key.name, key.period, count, start});
  // Positions count from 0 over the whole board: with `start` 20 the first row returned has
  // position 20.
  for (std::size_t i = 0; i < r.size(); ++i)
    out.push_back(StoredRank{r.Int(i, 0), r.Text(i, 1), r.Int(i, 2), start + static_cast<std::int64_t>(i)});
  return out;
}

std::vector<StoredRank> BackendStore::LeaderboardAround(SqlTransaction& tx, const StatisticKey& key,
                                                        std::int64_t playerId, std::int64_t count) {
  auto own = tx.Exec("SELECT value, reached_at FROM statistics WHERE player_id = ? AND name = ? AND period = ?",
                     {playerId, key.name, key.period});
  // A player without an entry is placed just after the last one: on a board of 50 entries its
  // position is 50.
  if (own.empty()) {
    auto p = tx.Exec("SELECT display_name FROM players WHERE id = ?", {playerId});
    return {StoredRank{
        playerId, p.empty() ? std::string() : p.Text(0, 0), 0,
        tx.Exec("SELECT COUNT(*) FROM statistics WHERE name = ? AND period = ?", {key.name, key.period}).Int(0, 0)}};
  }
  const std::int64_t v = own.Int(0, 0), at = own.Int(0, 1);
  // Counts the entries that sort strictly ahead of the player, which is its position counted from
  // 0. Each `?` in the tie-breaking part needs its own argument, hence the repeated `v` and `at`.
  const std::int64_t position =
      tx.Exec(
            "SELECT COUNT(*) FROM statistics WHERE name = ? AND period = ? AND (value > ? OR (value = ? AND "
            "(reached_at < ? OR (reached_at = ? AND player_id < ?))))",
            {key.name, key.period, v, v, at, at, playerId})
          .Int(0, 0);
  // Position 10 with count 5 starts at 8 and covers 8 to 12; with count 4 it starts at 9, one
  // entry above and two below. Position 1 with count 5 would start at -1 and is raised to 0. Near
  // the bottom the window is not moved up, so fewer rows come back.
  const std::int64_t start = std::max<std::int64_t>(0, position - (count - 1) / 2);
  return Leaderboard(tx, key, start, count);
}

bool BackendStore::ConsumeCode(const std::string& nonceHash, std::int64_t expiresAt) {
  bool fresh = false;
  db_->Transact([&](SqlTransaction& tx) {
    // Insert and test are one statement: a nonce already stored causes a conflict, returns no row
    // and leaves `fresh` false.
    fresh = !tx.Exec(
                   "INSERT INTO used_codes (nonce_hash, expires_at) VALUES (?, ?) ON CONFLICT (nonce_hash) DO NOTHING "
                   "RETURNING nonce_hash",
                   {nonceHash, expiresAt})
                 .empty();
  });
  return fresh;
}

// `batch` applies to each table separately, so one call can delete up to twice that many rows. The
// oldest go first, and repeated calls work through a backlog.
std::int64_t BackendStore::Sweep(std::int64_t now, std::int64_t batch) {
  std::int64_t deleted = 0;
  db_->Transact([&](SqlTransaction& tx) {
    // RETURNING 1 yields one row per deleted session, so the result's size is the count.
    deleted = static_cast<std::int64_t>(
        tx.Exec("DELETE FROM sessions WHERE ticket_hash IN (SELECT ticket_hash FROM sessions WHERE expires_at <= ? "
                "ORDER BY expires_at LIMIT ?) RETURNING 1",
                {now, batch})
            .size());
    // A nonce is kept until its code has expired; after that the code is refused for its age anyway.
    deleted += static_cast<std::int64_t>(
        tx.Exec("DELETE FROM used_codes WHERE nonce_hash IN (SELECT nonce_hash FROM used_codes WHERE expires_at < ? "
                "ORDER BY expires_at LIMIT ?) RETURNING 1",
                {now, batch})
            .size());
  });
  return deleted;
}

}  // namespace server::backend
