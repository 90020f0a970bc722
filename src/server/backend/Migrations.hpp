#pragma once
// Versioned schema migrations: each step runs once, in order, inside one transaction with its
// version record, so a database is always at exactly one known version.
#include <cstdint>
#include <string>
#include <vector>

#include "server/backend/SqlDatabase.hpp"

namespace server::backend {

struct Migration {
  std::int64_t version;
  // "{id}" stands for the engine's auto-increment key column, "{without_rowid}" for SQLite's
  // WITHOUT ROWID (nothing on PostgreSQL).
  std::vector<std::string> statements;
};

const std::vector<Migration>& BackendMigrations();
// Brings the database to the newest version (or to `upTo`, for tests of a later step); returns the
// version it is at.
std::int64_t Migrate(SqlDatabase& db, std::int64_t upTo = INT64_MAX);

}  // namespace server::backend
