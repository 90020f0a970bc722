#pragma once
// The storage seam: a database that runs a function inside one transaction. SQL is written once with
// `?` placeholders and bound parameters only; each engine adapts the placeholders to its own form.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace server::backend {

// A bound parameter. Text is a view: it must outlive the Exec call it is passed to (a temporary in
// the argument list does).
using SqlValue = std::variant<std::monostate, std::int64_t, std::string_view>;

// One cell of a result: NULL, an integer, a real or text. Reals appear only where a value broke the
// schema's intent (SQLite turns an overflowing integer sum into one); Int refuses them.
struct SqlCell {
  enum class Kind : std::uint8_t { Null, Int, Real, Text } kind = Kind::Null;
  std::int64_t integer = 0;
  double real = 0;
  std::string text;
};

class SqlRows {
 public:
  SqlRows() = default;
  explicit SqlRows(std::size_t columns) : columns_(columns) {}
  std::size_t size() const { return columns_ ? cells_.size() / columns_ : 0; }
  bool empty() const { return cells_.empty(); }
  bool IsNull(std::size_t row, std::size_t col) const { return cells_.at(Index(row, col)).kind == SqlCell::Kind::Null; }
  // NULL reads as ""; an integer as its decimal text.
  std::string Text(std::size_t row, std::size_t col) const;
  // NULL reads as 0; anything but a whole integer (a real, or text with more than digits) throws SqlError.
  std::int64_t Int(std::size_t row, std::size_t col) const;

  void AddNull() { cells_.emplace_back(); }
  void AddInt(std::int64_t v) { cells_.emplace_back().kind = SqlCell::Kind::Int, cells_.back().integer = v; }
  void AddReal(double v) { cells_.emplace_back().kind = SqlCell::Kind::Real, cells_.back().real = v; }
  void AddText(std::string v) { cells_.emplace_back().kind = SqlCell::Kind::Text, cells_.back().text = std::move(v); }
  void SetColumns(std::size_t columns) { columns_ = columns; }

 private:
  std::size_t Index(std::size_t row, std::size_t col) const {
    if (col >= columns_) throw std::out_of_range("no such column");
    return row * columns_ + col;
  }
  std::size_t columns_ = 0;
  std::vector<SqlCell> cells_;
};

class SqlTransaction {
 public:
  virtual ~SqlTransaction() = default;
  virtual SqlRows Exec(std::string_view sql, std::span<const SqlValue> params) = 0;
  SqlRows Exec(std::string_view sql, std::initializer_list<SqlValue> params = {}) {
    return Exec(sql, std::span<const SqlValue>(params.begin(), params.size()));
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
