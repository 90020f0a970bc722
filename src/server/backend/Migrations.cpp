#include "server/backend/Migrations.hpp"

namespace server::backend {

const std::vector<Migration>& BackendMigrations() {
  static const std::vector<Migration> migrations{
      {1,
       {
           // vc_balance is the one currency's balance; every change to it has a ledger row, so the
           // two can be checked against each other.
           "CREATE TABLE players (id {id}, created_at BIGINT NOT NULL, display_name TEXT, name_key TEXT UNIQUE, "
           "vc_balance BIGINT NOT NULL DEFAULT 0 CHECK (vc_balance >= 0), last_gift_at BIGINT)",
           // key_hash: keyed hash of the custom id or the sign-in subject, never the id itself.
           "CREATE TABLE identities (kind TEXT NOT NULL, key_hash TEXT NOT NULL, player_id BIGINT NOT NULL "
           "REFERENCES players(id), PRIMARY KEY (kind, key_hash))",
           "CREATE UNIQUE INDEX identities_one_per_kind ON identities (player_id, kind)",
           "CREATE TABLE sessions (ticket_hash TEXT PRIMARY KEY, player_id BIGINT NOT NULL REFERENCES players(id), "
           "expires_at BIGINT NOT NULL)",
           "CREATE INDEX sessions_player ON sessions (player_id)",
           "CREATE TABLE inventory (instance_id {id}, player_id BIGINT NOT NULL REFERENCES players(id), "
           "item_id TEXT NOT NULL, item_class TEXT NOT NULL, catalog_version TEXT NOT NULL, unit_price BIGINT NOT "
           "NULL, "
           "unit_currency TEXT NOT NULL, purchased_at BIGINT NOT NULL)",
           "CREATE INDEX inventory_player ON inventory (player_id)",
           "CREATE TABLE ledger (entry_id {id}, player_id BIGINT NOT NULL REFERENCES players(id), delta BIGINT NOT "
           "NULL, "
           "reason TEXT NOT NULL, ref TEXT NOT NULL, at BIGINT NOT NULL)",
           "CREATE INDEX ledger_player ON ledger (player_id)",
           "CREATE TABLE receipts (order_id TEXT PRIMARY KEY, player_id BIGINT NOT NULL REFERENCES players(id), "
           "product_id TEXT NOT NULL, amount BIGINT NOT NULL, at BIGINT NOT NULL)",
           "CREATE TABLE statistics (player_id BIGINT NOT NULL REFERENCES players(id), name TEXT NOT NULL, "
           "period BIGINT NOT NULL, value BIGINT NOT NULL, reached_at BIGINT NOT NULL, "
           "PRIMARY KEY (player_id, name, period))",
           "CREATE INDEX statistics_rank ON statistics (name, period, value DESC, reached_at, player_id)",
           "CREATE TABLE used_codes (nonce_hash TEXT PRIMARY KEY, expires_at BIGINT NOT NULL)",
       }},
      {2,
       {
           // A login keeps a player's newest sessions and drops the rest: it reads them newest first.
           "CREATE INDEX sessions_player_expiry ON sessions (player_id, expires_at)",
           "DROP INDEX sessions_player",
           // The sweeper deletes expired rows in batches, oldest first.
           "CREATE INDEX sessions_expiry ON sessions (expires_at)",
           "CREATE INDEX used_codes_expiry ON used_codes (expires_at)",
       }},
  };
  return migrations;
}

namespace {
std::string ForDialect(std::string sql, SqlDialect dialect) {
  const std::string token = "{id}";
  const std::string key = dialect == SqlDialect::Sqlite ? "INTEGER PRIMARY KEY AUTOINCREMENT" : "BIGSERIAL PRIMARY KEY";
  for (auto pos = sql.find(token); pos != std::string::npos; pos = sql.find(token, pos))
    sql.replace(pos, token.size(), key);
  return sql;
}
}  // namespace

std::int64_t Migrate(SqlDatabase& db) {
  std::int64_t current = 0;
  db.Transact([&](SqlTransaction& tx) {
    // Two processes starting on one PostgreSQL database take turns here.
    if (db.dialect() == SqlDialect::Postgres) tx.Exec("SELECT pg_advisory_xact_lock(726172)");
    tx.Exec("CREATE TABLE IF NOT EXISTS schema_migrations (version BIGINT PRIMARY KEY, applied_at BIGINT NOT NULL)");
    current = tx.Exec("SELECT COALESCE(MAX(version), 0) FROM schema_migrations").Int(0, 0);
    for (const auto& m : BackendMigrations()) {
      if (m.version <= current) continue;
      for (const auto& sql : m.statements) tx.Exec(ForDialect(sql, db.dialect()));
      tx.Exec("INSERT INTO schema_migrations (version, applied_at) VALUES (?, 0)", {m.version});
      current = m.version;
    }
  });
  return current;
}

}  // namespace server::backend
