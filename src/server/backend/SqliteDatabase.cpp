// SQLite storage: one file in WAL mode, one connection, transactions serialised by a mutex (SQLite
// has a single writer anyway). Statements are prepared once and kept.
#include <sqlite3.h>

#include <mutex>
#include <unordered_map>

#include "server/backend/SqlDatabase.hpp"

namespace server::backend {

namespace {

class SqliteDatabase;

class SqliteTransaction final : public SqlTransaction {
 public:
  explicit SqliteTransaction(SqliteDatabase& db) : db_(db) {}
  SqlRows Exec(std::string_view sql, std::span<const SqlValue> params) override;

 private:
  SqliteDatabase& db_;
};

class SqliteDatabase final : public SqlDatabase {
 public:
  explicit SqliteDatabase(const std::string& path) {
    // Our own mutex serialises every use of the connection, so SQLite's per-call locking is not needed.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
      std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      db_ = nullptr;
      throw SqlError("cannot open sqlite database " + path + ": " + why);
    }
    sqlite3_busy_timeout(db_, 10000);
    Run("PRAGMA journal_mode=WAL");
    // NORMAL in WAL mode survives a killed process; only a power cut may drop the last commits.
    Run("PRAGMA synchronous=NORMAL");
    Run("PRAGMA foreign_keys=ON");
  }
  ~SqliteDatabase() override {
    for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
    sqlite3_close(db_);
  }

  SqlDialect dialect() const override { return SqlDialect::Sqlite; }

  void Transact(const std::function<void(SqlTransaction&)>& fn) override {
    std::lock_guard lock(mutex_);
    Step(Prepare("BEGIN IMMEDIATE"));
    try {
      SqliteTransaction tx(*this);
      fn(tx);
      Step(Prepare("COMMIT"));
    } catch (...) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  }

  SqlRows Exec(std::string_view sql, std::span<const SqlValue> params) {
    sqlite3_stmt* stmt = Prepare(sql);
    // Reset on every way out, so no statement keeps a read open across transactions.
    struct Reset {
      sqlite3_stmt* s;
      ~Reset() {
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
      }
    } reset{stmt};
    for (std::size_t i = 0; i < params.size(); ++i) {
      const int index = static_cast<int>(i + 1);
      if (const auto* n = std::get_if<std::int64_t>(&params[i])) {
        sqlite3_bind_int64(stmt, index, *n);
      } else if (const auto* s = std::get_if<std::string_view>(&params[i])) {
        // The view outlives this call, so SQLite need not copy it.
        sqlite3_bind_text(stmt, index, s->data(), static_cast<int>(s->size()), SQLITE_STATIC);
      } else {
        sqlite3_bind_null(stmt, index);
      }
    }
    const int n = sqlite3_column_count(stmt);
    SqlRows rows(static_cast<std::size_t>(n));
    for (;;) {
      const int rc = sqlite3_step(stmt);
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) Throw();
      for (int c = 0; c < n; ++c) {
        switch (sqlite3_column_type(stmt, c)) {
          case SQLITE_NULL:
            rows.AddNull();
            break;
          case SQLITE_INTEGER:
            rows.AddInt(static_cast<std::int64_t>(sqlite3_column_int64(stmt, c)));
            break;
          case SQLITE_FLOAT:
            rows.AddReal(sqlite3_column_double(stmt, c));
            break;
          default: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
            rows.AddText(std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, c))));
          }
        }
      }
    }
    return rows;
  }

 private:
  [[noreturn]] void Throw() {
    const int ext = sqlite3_extended_errcode(db_);
    std::string why = sqlite3_errmsg(db_);
    if ((ext & 0xff) == SQLITE_CONSTRAINT) throw SqlConstraintError(why);
    throw SqlError(why);
  }

  void Step(sqlite3_stmt* stmt) {
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) Throw();
  }

  void Run(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
      std::string why = err ? err : "unknown error";
      sqlite3_free(err);
      throw SqlError(std::string(sql) + ": " + why);
    }
  }

  sqlite3_stmt* Prepare(std::string_view sql) {
    if (auto it = statements_.find(sql); it != statements_.end()) return it->second;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) !=
        SQLITE_OK)
      throw SqlError(std::string("prepare: ") + sqlite3_errmsg(db_));
    statements_.emplace(std::string(sql), stmt);
    return stmt;
  }

  // Looked up by the SQL text's view, so a cached statement costs no string copy.
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };

  sqlite3* db_ = nullptr;
  std::mutex mutex_;
  std::unordered_map<std::string, sqlite3_stmt*, TextHash, std::equal_to<>> statements_;
};

SqlRows SqliteTransaction::Exec(std::string_view sql, std::span<const SqlValue> params) {
  return db_.Exec(sql, params);
}

}  // namespace

std::unique_ptr<SqlDatabase> OpenSqliteDatabase(const std::string& path) {
  return std::make_unique<SqliteDatabase>(path);
}

}  // namespace server::backend
