#include "server/backend/SqlDatabase.hpp"

#include <charconv>

namespace server::backend {

std::int64_t SqlRows::Int(std::size_t row, std::size_t col) const {
  const auto& cell = cells.at(row).at(col);
  if (!cell) return 0;
  std::int64_t v = 0;
  const auto [ptr, ec] = std::from_chars(cell->data(), cell->data() + cell->size(), v);
  if (ec != std::errc()) throw SqlError("column " + std::to_string(col) + " is not an integer");
  return v;
}

std::unique_ptr<SqlDatabase> OpenDatabase(const std::string& url) {
  if (url.rfind("sqlite:", 0) == 0) return OpenSqliteDatabase(url.substr(7));
  if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) return OpenPostgresDatabase(url);
  throw SqlError("database url must start with sqlite: or postgresql://");
}

}  // namespace server::backend
