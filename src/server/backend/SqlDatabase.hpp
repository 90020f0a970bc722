#pragma once
// The storage seam: a database that runs a function inside one transaction. SQL is written once with
// `?` placeholders and bound parameters only; each engine adapts the placeholders to its own form.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace server::backend {

using SqlValue = std::variant<std::monostate, std::int64_t, std::string>;

class SqlRows {
 public:
  std::vector<std::vector<std::optional<std::string>>> cells;
  std::size_t size() const { return cells.size(); }
  bool empty() const { return cells.empty(); }
  bool IsNull(std::size_t row, std::size_t col) const { return !cells.at(row).at(col).has_value(); }
  std::string Text(std::size_t row, std::size_t col) const { return cells.at(row).at(col).value_or(std::string()); }
  std::int64_t Int(std::size_t row, std::size_t col) const;
};

class SqlTransaction {
 public:
  virtual ~SqlTransaction() = default;
  virtual SqlRows Exec(std::string_view sql, const std::vector<SqlValue>& params) = 0;
  SqlRows Exec(std::string_view sql, std::initializer_list<SqlValue> params = {}) {
    return Exec(sql, std::vector<SqlValue>(params));
  }
};

enum class SqlDialect { Sqlite, Postgres };

// A failure of the database itself (connection lost, disk full, ...).
class SqlError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};
// A unique or other constraint refused a write; the transaction was rolled back.
class SqlConstraintError : public SqlError {
  using SqlError::SqlError;
};

class SqlDatabase {
 public:
  virtual ~SqlDatabase() = default;
  virtual SqlDialect dialect() const = 0;
  // Runs `fn` in one transaction: committed when it returns, rolled back when it throws (the
  // exception goes on). Safe to call from many threads.
  virtual void Transact(const std::function<void(SqlTransaction&)>& fn) = 0;
};

// "sqlite:PATH" (":memory:" for a private in-memory one) or "postgresql://..."/"postgres://...".
// Throws SqlError for a url of neither kind or a database that cannot be opened.
std::unique_ptr<SqlDatabase> OpenDatabase(const std::string& url);
std::unique_ptr<SqlDatabase> OpenSqliteDatabase(const std::string& path);
std::unique_ptr<SqlDatabase> OpenPostgresDatabase(const std::string& connection);

}  // namespace server::backend
