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
  std::vector<std::string> statements;  // "{id}" stands for the engine's auto-increment key column
};

const std::vector<Migration>& BackendMigrations();
// Brings the database to the newest version; returns that version.
std::int64_t Migrate(SqlDatabase& db);

}  // namespace server::backend
