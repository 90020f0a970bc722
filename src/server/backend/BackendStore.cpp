#include "server/backend/BackendStore.hpp"

#include "server/backend/Migrations.hpp"

namespace server::backend {

namespace {

const char* KindText(IdentityKind kind) { return kind == IdentityKind::CustomId ? "custom" : "signin"; }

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

constexpr const char* kRankOrder = " ORDER BY s.value DESC, s.reached_at ASC, s.player_id ASC ";

}  // namespace

BackendStore::BackendStore(std::shared_ptr<SqlDatabase> db) : db_(std::move(db)) { Migrate(*db_); }

BackendStore::LoginOutcome BackendStore::Login(IdentityKind kind, const std::string& keyHash, bool create,
                                               std::int64_t initialBalance, const std::string& ticketHash,
                                               std::int64_t now, std::int64_t expiresAt) {
  LoginOutcome out;
  // Two first logins of one id at once: the loser's insert hits the primary key and its retry finds
  // the winner's account.
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      db_->Transact([&](SqlTransaction& tx) {
        // Transact may run this again after a conflict: each run starts from nothing.
        out = {};
        auto found =
            tx.Exec("SELECT player_id FROM identities WHERE kind = ? AND key_hash = ?", {KindText(kind), keyHash});
        if (!found.empty()) {
          out.playerId = found.Int(0, 0);
        } else {
          if (!create) return;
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
        tx.Exec("DELETE FROM sessions WHERE player_id = ? AND expires_at <= ?", {out.playerId, now});
        tx.Exec("INSERT INTO sessions (ticket_hash, player_id, expires_at) VALUES (?, ?, ?)",
                {ticketHash, out.playerId, expiresAt});
      });
      return out;
    } catch (const SqlConstraintError&) {
      if (attempt == 1) throw;
    }
  }
  return out;
}

std::optional<BackendStore::Session> BackendStore::FindSession(const std::string& ticketHash, std::int64_t now) {
  std::optional<Session> out;
  db_->Transact([&](SqlTransaction& tx) {
    auto r = tx.Exec("SELECT player_id, expires_at FROM sessions WHERE ticket_hash = ? AND expires_at > ?",
                     {ticketHash, now});
    if (!r.empty()) out = Session{r.Int(0, 0), r.Int(0, 1)};
  });
  return out;
}

std::optional<StoredPlayer> BackendStore::FindPlayer(std::int64_t playerId) {
  std::optional<StoredPlayer> out;
  db_->Transact([&](SqlTransaction& tx) {
    auto r = tx.Exec("SELECT id, created_at, display_name, vc_balance FROM players WHERE id = ?", {playerId});
    if (!r.empty()) out = StoredPlayer{r.Int(0, 0), r.Int(0, 1), r.Text(0, 2), r.Int(0, 3)};
  });
  return out;
}

std::vector<StoredItem> BackendStore::Inventory(std::int64_t playerId) {
  std::vector<StoredItem> out;
  db_->Transact([&](SqlTransaction& tx) {
    auto r = tx.Exec(
        "SELECT instance_id, item_id, item_class, catalog_version, unit_price, unit_currency, purchased_at "
        "FROM inventory WHERE player_id = ? ORDER BY instance_id",
        {playerId});
    for (std::size_t i = 0; i < r.size(); ++i) out.push_back(ItemFromRow(r, i));
  });
  return out;
}

BackendStore::LinkOutcome BackendStore::Link(std::int64_t playerId, IdentityKind kind, const std::string& keyHash,
                                             bool force) {
  LinkOutcome out = LinkOutcome::Linked;
  db_->Transact([&](SqlTransaction& tx) {
    auto holder =
        tx.Exec("SELECT player_id FROM identities WHERE kind = ? AND key_hash = ?", {KindText(kind), keyHash});
    if (!holder.empty() && holder.Int(0, 0) == playerId) return;  // already ours
    auto own = tx.Exec("SELECT key_hash FROM identities WHERE kind = ? AND player_id = ?", {KindText(kind), playerId});
    if (!holder.empty() && !force) {
      out = LinkOutcome::ClaimedByOther;
      return;
    }
    if (!own.empty() && !force) {
      out = LinkOutcome::AlreadyLinkedOther;
      return;
    }
    if (!own.empty()) tx.Exec("DELETE FROM identities WHERE kind = ? AND player_id = ?", {KindText(kind), playerId});
    if (!holder.empty())
      tx.Exec("UPDATE identities SET player_id = ? WHERE kind = ? AND key_hash = ?",
              {playerId, KindText(kind), keyHash});
    else
      tx.Exec("INSERT INTO identities (kind, key_hash, player_id) VALUES (?, ?, ?)",
              {KindText(kind), keyHash, playerId});
  });
  return out;
}

bool BackendStore::SetDisplayName(std::int64_t playerId, const std::string& name, const std::string& nameKey) {
  bool ok = false;
  try {
    db_->Transact([&](SqlTransaction& tx) {
      auto taken = tx.Exec("SELECT id FROM players WHERE name_key = ? AND id <> ?", {nameKey, playerId});
      if (!taken.empty()) return;
      tx.Exec("UPDATE players SET display_name = ?, name_key = ? WHERE id = ?", {name, nameKey, playerId});
      ok = true;
    });
  } catch (const SqlConstraintError&) {
    return false;  // taken by a concurrent rename between our check and our write
  }
  return ok;
}

BackendStore::PurchaseOutcome BackendStore::Purchase(std::int64_t playerId, const PurchaseOrder& order,
                                                     std::int64_t now) {
  PurchaseOutcome out;
  db_->Transact([&](SqlTransaction& tx) {
    auto exists = [&] { return !tx.Exec("SELECT id FROM players WHERE id = ?", {playerId}).empty(); };
    if (order.giftNotAfter) {
      auto claimed = tx.Exec(
          "UPDATE players SET last_gift_at = ? WHERE id = ? AND (last_gift_at IS NULL OR last_gift_at <= ?) "
          "RETURNING id",
          {now, playerId, *order.giftNotAfter});
      if (claimed.empty()) {
        out.status = exists() ? PurchaseStatus::GiftNotReady : PurchaseStatus::NoPlayer;
        return;
      }
    }
    const std::int64_t delta = order.grant - order.price;
    SqlRows balance;
    if (delta < 0)
      balance = tx.Exec(
          "UPDATE players SET vc_balance = vc_balance - ? WHERE id = ? AND vc_balance >= ? RETURNING vc_balance",
          {-delta, playerId, -delta});
    else if (delta > 0)
      balance = tx.Exec("UPDATE players SET vc_balance = vc_balance + ? WHERE id = ? RETURNING vc_balance",
                        {delta, playerId});
    else
      balance = tx.Exec("SELECT vc_balance FROM players WHERE id = ?", {playerId});
    if (balance.empty()) {
      out.status = exists() ? PurchaseStatus::InsufficientFunds : PurchaseStatus::NoPlayer;
      return;
    }
    out.balance = balance.Int(0, 0);
    std::int64_t entry = 0;
    if (delta != 0)
      entry =
          tx.Exec("INSERT INTO ledger (player_id, delta, reason, ref, at) VALUES (?, ?, ?, ?, ?) RETURNING entry_id",
                  {playerId, delta, order.keep ? "purchase" : "gift", order.itemId, now})
              .Int(0, 0);
    out.item.itemId = order.itemId;
    out.item.itemClass = order.itemClass;
    out.item.catalogVersion = order.catalogVersion;
    out.item.unitPrice = order.price;
    out.item.unitCurrency = order.currency;
    out.item.purchasedAt = now;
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
  });
  return out;
}

std::optional<std::int64_t> BackendStore::AddCurrency(std::int64_t playerId, std::int64_t amount,
                                                      const std::string& reason, std::int64_t now) {
  std::optional<std::int64_t> out;
  db_->Transact([&](SqlTransaction& tx) {
    auto r =
        tx.Exec("UPDATE players SET vc_balance = vc_balance + ? WHERE id = ? RETURNING vc_balance", {amount, playerId});
    if (r.empty()) return;
    tx.Exec("INSERT INTO ledger (player_id, delta, reason, ref, at) VALUES (?, ?, ?, '', ?)",
            {playerId, amount, reason, now});
    out = r.Int(0, 0);
  });
  return out;
}

BackendStore::RedeemOutcome BackendStore::Redeem(std::int64_t playerId, const std::string& orderId,
                                                 const std::string& productId, std::int64_t amount, std::int64_t now) {
  RedeemOutcome out;
  db_->Transact([&](SqlTransaction& tx) {
    auto r = tx.Exec("SELECT vc_balance FROM players WHERE id = ?", {playerId});
    if (r.empty()) return;
    auto fresh = tx.Exec(
        "INSERT INTO receipts (order_id, player_id, product_id, amount, at) VALUES (?, ?, ?, ?, ?) "
        "ON CONFLICT (order_id) DO NOTHING RETURNING order_id",
        {orderId, playerId, productId, amount, now});
    if (fresh.empty()) {
      out.status = RedeemStatus::Replay;
      return;
    }
    out.balance = r.Int(0, 0);
    if (amount > 0) {
      out.balance = tx.Exec("UPDATE players SET vc_balance = vc_balance + ? WHERE id = ? RETURNING vc_balance",
                            {amount, playerId})
                        .Int(0, 0);
      tx.Exec("INSERT INTO ledger (player_id, delta, reason, ref, at) VALUES (?, ?, 'receipt', ?, ?)",
              {playerId, amount, productId, now});
    }
    out.status = RedeemStatus::Ok;
  });
  return out;
}

void BackendStore::AddStatistics(std::int64_t playerId, const std::vector<StatisticDelta>& deltas, std::int64_t now) {
  db_->Transact([&](SqlTransaction& tx) {
    for (const auto& d : deltas) {
      // A zero post creates the entry but does not move an existing one's "reached" time.
      tx.Exec(
          "INSERT INTO statistics (player_id, name, period, value, reached_at) VALUES (?, ?, ?, ?, ?) "
          "ON CONFLICT (player_id, name, period) DO UPDATE SET value = statistics.value + excluded.value, "
          "reached_at = excluded.reached_at WHERE excluded.value <> 0",
          {playerId, d.key.name, d.key.period, d.delta, now});
    }
  });
}

std::vector<std::pair<StatisticKey, std::int64_t>> BackendStore::Statistics(std::int64_t playerId,
                                                                            const std::vector<StatisticKey>& keys) {
  std::vector<std::pair<StatisticKey, std::int64_t>> out;
  db_->Transact([&](SqlTransaction& tx) {
    for (const auto& k : keys) {
      auto r = tx.Exec("SELECT value FROM statistics WHERE player_id = ? AND name = ? AND period = ?",
                       {playerId, k.name, k.period});
      if (!r.empty()) out.emplace_back(k, r.Int(0, 0));
    }
  });
  return out;
}

std::vector<StoredRank> BackendStore::Leaderboard(const StatisticKey& key, std::int64_t start, std::int64_t count) {
  std::vector<StoredRank> out;
  db_->Transact([&](SqlTransaction& tx) {
    auto r = tx.Exec(
        std::string(
            "SELECT s.player_id, p.display_name, s.value FROM statistics s JOIN players p ON p.id = s.player_id "
            "WHERE s.name = ? AND s.period = ?") +
            kRankOrder + "LIMIT ? OFFSET ?",
        {key.name, key.period, count, start});
    for (std::size_t i = 0; i < r.size(); ++i)
      out.push_back(StoredRank{r.Int(i, 0), r.Text(i, 1), r.Int(i, 2), start + static_cast<std::int64_t>(i)});
  });
  return out;
}

std::vector<StoredRank> BackendStore::LeaderboardAround(const StatisticKey& key, std::int64_t playerId,
                                                        std::int64_t count) {
  std::optional<std::int64_t> position;
  StoredRank alone;
  db_->Transact([&](SqlTransaction& tx) {
    auto own = tx.Exec("SELECT value, reached_at FROM statistics WHERE player_id = ? AND name = ? AND period = ?",
                       {playerId, key.name, key.period});
    if (own.empty()) {
      auto p = tx.Exec("SELECT display_name FROM players WHERE id = ?", {playerId});
      alone = StoredRank{
          playerId, p.empty() ? std::string() : p.Text(0, 0), 0,
          tx.Exec("SELECT COUNT(*) FROM statistics WHERE name = ? AND period = ?", {key.name, key.period}).Int(0, 0)};
      return;
    }
    const std::int64_t v = own.Int(0, 0), at = own.Int(0, 1);
    position = tx.Exec(
                     "SELECT COUNT(*) FROM statistics WHERE name = ? AND period = ? AND (value > ? OR (value = ? AND "
                     "(reached_at < ? OR (reached_at = ? AND player_id < ?))))",
                     {key.name, key.period, v, v, at, at, playerId})
                   .Int(0, 0);
  });
  if (!position) return {alone};
  const std::int64_t start = std::max<std::int64_t>(0, *position - (count - 1) / 2);
  return Leaderboard(key, start, count);
}

bool BackendStore::ConsumeCode(const std::string& nonceHash, std::int64_t expiresAt, std::int64_t now) {
  bool fresh = false;
  db_->Transact([&](SqlTransaction& tx) {
    tx.Exec("DELETE FROM used_codes WHERE expires_at < ?", {now});
    fresh = !tx.Exec(
                   "INSERT INTO used_codes (nonce_hash, expires_at) VALUES (?, ?) ON CONFLICT (nonce_hash) DO NOTHING "
                   "RETURNING nonce_hash",
                   {nonceHash, expiresAt})
                 .empty();
  });
  return fresh;
}

}  // namespace server::backend
