// PostgreSQL storage over libpqxx: a small pool of connections, one transaction per call, retried
// when the server reports a serialization failure or deadlock. Each connection prepares a statement
// the first time it runs it and keeps it.
#include <condition_variable>
#include <mutex>
#include <pqxx/pqxx>
#include <unordered_map>

#include "server/backend/BackendLimits.hpp"
#include "server/backend/SqlDatabase.hpp"

namespace server::backend {

namespace {

// `?` placeholders become `$1`, `$2`, ... (our SQL has no `?` inside literals).
std::string ToDollarParams(std::string_view sql) {
  std::string out;
  out.reserve(sql.size() + 16);
  // Numbering starts at 1 and follows the order of the text: "a = ? AND b = ?" becomes "a = $1 AND
  // b = $2".
  int n = 0;
  for (char c : sql) {
    if (c == '?') {
      out += '$';
      out += std::to_string(++n);
    } else {
      out += c;
    }
  }
  return out;
}

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// A connection and the statements prepared on it (SQL text -> statement name).
struct PooledConnection {
  explicit PooledConnection(const std::string& url) : connection(url) {}
  pqxx::connection connection;
  // Prepared statements live in one server session, so the map belongs to its connection and goes
  // away with it.
  std::unordered_map<std::string, std::string, TextHash, std::equal_to<>> prepared;
};

class PostgresTransaction final : public SqlTransaction {
 public:
  PostgresTransaction(PooledConnection& pooled, pqxx::work& work) : pooled_(pooled), work_(work) {}
  SqlRows Exec(std::string_view sql, std::span<const SqlValue> params) override {
    pqxx::result r;
    try {
      if (params.empty()) {
        // Schema steps and one-off queries: DDL cannot be prepared, and these run rarely.
        r = work_.exec(std::string(sql));
      } else {
        // libpq takes NUL-terminated text: a NUL inside would cut the value short. The API refuses such
        // text; here it is a failure, never a silently shorter value.
        std::vector<std::string> text(params.size());
        // An entry left at nullptr is sent as NULL; that is what a monostate parameter becomes.
        std::vector<const char*> values(params.size(), nullptr);
        for (std::size_t i = 0; i < params.size(); ++i) {
          if (const auto* n = std::get_if<std::int64_t>(&params[i]))
            text[i] = std::to_string(*n);
          else if (const auto* s = std::get_if<std::string_view>(&params[i])) {
            if (s->find('\0') != std::string_view::npos) throw SqlError("a text parameter holds a NUL character");
            text[i].assign(s->data(), s->size());
          } else
            continue;
          // The pointer stays valid until the call below because `text` got its full size up front
          // and never reallocates.
          values[i] = text[i].c_str();
        }
        r = work_.exec_prepared(Statement(sql), pqxx::prepare::make_dynamic_params(values));
      }
    } catch (const pqxx::integrity_constraint_violation& e) {
      // Translated here because this is also a pqxx::sql_error, which Transact would turn into a
      // plain SqlError. As a SqlConstraintError it passes through Transact's last handler
      // unchanged.
      throw SqlConstraintError(e.what());
    }
    SqlRows rows(static_cast<std::size_t>(r.columns()));
    for (const auto& row : r) {
      for (const auto& field : row) {
        if (field.is_null())
          rows.AddNull();
        else
          rows.AddText(std::string(field.c_str(), field.size()));
      }
    }
    return rows;
  }

 private:
  const std::string& Statement(std::string_view sql) {
    if (auto it = pooled_.prepared.find(sql); it != pooled_.prepared.end()) return it->second;
    // Entries are never removed, so the map's size gives a fresh name each time: "s0", "s1" and so
    // on. The entry is added only after prepare succeeds, so a failed one leaves no trace in the
    // map.
    std::string name = "s" + std::to_string(pooled_.prepared.size());
    pooled_.connection.prepare(name, ToDollarParams(sql));
    return pooled_.prepared.emplace(std::string(sql), std::move(name)).first->second;
  }

  PooledConnection& pooled_;
  pqxx::work& work_;
};

// A connection is either in idle_ or owned by one running Transact call. Callers beyond the pool
// size wait in Acquire until a connection comes back or a slot is given up.
class PostgresDatabase final : public SqlDatabase {
 public:
  explicit PostgresDatabase(const std::string& connection) : connection_(connection) {
    try {
      // One connection is opened at once, so a wrong url or an unreachable server fails here and
      // not at the first transaction.
      idle_.push_back(std::make_unique<PooledConnection>(connection_));
    } catch (const std::exception& e) {
      throw SqlError(std::string("cannot connect to postgresql: ") + e.what());
    }
    open_ = 1;
  }

  SqlDialect dialect() const override { return SqlDialect::Postgres; }

  void Transact(const std::function<void(SqlTransaction&)>& fn) override {
    // Each attempt runs `fn` again from its start, so `fn` must reset whatever it collected
    // outside the transaction. Attempts 0 to 4 make five runs before the call gives up.
    for (int attempt = 0;; ++attempt) {
      auto conn = Acquire();
      try {
        // Declared inside the try block, so an uncommitted transaction is rolled back and gone
        // before a handler returns the connection to the pool.
        pqxx::work work(conn->connection);
        PostgresTransaction tx(*conn, work);
        fn(tx);
        work.commit();
        Release(std::move(conn));
        return;
      } catch (const pqxx::transaction_rollback&) {
        // This handler must stand before the one for pqxx::sql_error, its base class, or conflicts
        // would not be retried.
        Release(std::move(conn));
        if (attempt < 4) continue;
        throw SqlError("transaction kept conflicting");
      } catch (const pqxx::broken_connection& e) {
        // The broken connection is not put back: it is destroyed as the exception leaves, and Drop
        // frees its slot for a new one.
        Drop();
        throw SqlError(std::string("postgresql connection lost: ") + e.what());
      } catch (const pqxx::sql_error& e) {
        Release(std::move(conn));
        throw SqlError(e.what());
      } catch (...) {
        Release(std::move(conn));
        throw;
      }
    }
  }

 private:
  std::unique_ptr<PooledConnection> Acquire() {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (!idle_.empty()) {
        auto c = std::move(idle_.back());
        idle_.pop_back();
        return c;
      }
      if (open_ < kPostgresPoolSize) {
        // The slot is taken before the lock is released, so threads connecting at the same time
        // cannot exceed the pool size. Connecting happens unlocked, so others can still return
        // connections meanwhile.
        ++open_;
        lock.unlock();
        try {
          return std::make_unique<PooledConnection>(connection_);
        } catch (const std::exception& e) {
          Drop();
          throw SqlError(std::string("cannot connect to postgresql: ") + e.what());
        }
      }
      // After waking, the loop checks again, since another thread may have taken the connection
      // first or the wakeup may be spurious.
      available_.wait(lock);
    }
  }
  void Release(std::unique_ptr<PooledConnection> c) {
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(c));
    available_.notify_one();
  }
  void Drop() {
    std::lock_guard lock(mutex_);
    --open_;
    // A waiter can use the freed slot to open a connection of its own.
    available_.notify_one();
  }

  std::string connection_;
  std::mutex mutex_;
  std::condition_variable available_;
  std::vector<std::unique_ptr<PooledConnection>> idle_;
  // Counts idle connections, lent ones and those still being opened; guarded by mutex_ once the
  // constructor is done.
  int open_ = 0;
};

}  // namespace

std::unique_ptr<SqlDatabase> OpenPostgresDatabase(const std::string& connection) {
  return std::make_unique<PostgresDatabase>(connection);
}

}  // namespace server::backend
