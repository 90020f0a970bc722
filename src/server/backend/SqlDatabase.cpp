/*
 * Gives callers one way to read results whichever engine produced them, and picks the engine from
 * the url's prefix. Integers may arrive as native values or as text, and both accessors accept
 * either form.
 */
#include "server/backend/SqlDatabase.hpp"

#include <charconv>

namespace server::backend {

std::string SqlRows::Text(std::size_t row, std::size_t col) const {
  const SqlCell& cell = cells_.at(Index(row, col));
  switch (cell.kind) {
    case SqlCell::Kind::Text:
      return cell.text;
    case SqlCell::Kind::Int:
      return std::to_string(cell.integer);
    case SqlCell::Kind::Real:
      throw SqlError("column " + std::to_string(col) + " is not text");
    case SqlCell::Kind::Null:
      break;
  }
  return {};
}

std::int64_t SqlRows::Int(std::size_t row, std::size_t col) const {
  const SqlCell& cell = cells_.at(Index(row, col));
  switch (cell.kind) {
    case SqlCell::Kind::Int:
      return cell.integer;
    case SqlCell::Kind::Null:
      return 0;
    case SqlCell::Kind::Text: {
      std::int64_t v = 0;
      const auto [ptr, ec] = std::from_chars(cell.text.data(), cell.text.data() + cell.text.size(), v);
      // The whole text must parse: "12" gives 12, while "12a", empty text or a number beyond 64
      // bits falls through to the throw.
      if (ec == std::errc() && ptr == cell.text.data() + cell.text.size() && !cell.text.empty()) return v;
      break;
    }
    case SqlCell::Kind::Real:
      break;
  }
  throw SqlError("column " + std::to_string(col) + " is not an integer");
}

std::unique_ptr<SqlDatabase> OpenDatabase(const std::string& url) {
  // Only the prefix is cut, so "sqlite::memory:" opens ":memory:"; PostgreSQL urls are passed on
  // whole.
  if (url.rfind("sqlite:", 0) == 0) return OpenSqliteDatabase(url.substr(7));
  if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) return OpenPostgresDatabase(url);
  throw SqlError("database url must start with sqlite: or postgresql://");
}

}  // namespace server::backend
