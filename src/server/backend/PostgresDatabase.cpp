// PostgreSQL storage over libpqxx: a small pool of connections, one transaction per call, retried
// when the server reports a serialization failure or deadlock.
#include <condition_variable>
#include <mutex>
#include <pqxx/pqxx>

#include "server/backend/BackendLimits.hpp"
#include "server/backend/SqlDatabase.hpp"

namespace server::backend {

namespace {

// `?` placeholders become `$1`, `$2`, ... (our SQL has no `?` inside literals).
std::string ToDollarParams(std::string_view sql) {
  std::string out;
  out.reserve(sql.size() + 16);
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

class PostgresTransaction final : public SqlTransaction {
 public:
  explicit PostgresTransaction(pqxx::work& work) : work_(work) {}
  SqlRows Exec(std::string_view sql, const std::vector<SqlValue>& params) override {
    std::vector<std::string> text(params.size());
    std::vector<const char*> values(params.size(), nullptr);
    for (std::size_t i = 0; i < params.size(); ++i) {
      if (const auto* n = std::get_if<std::int64_t>(&params[i]))
        text[i] = std::to_string(*n);
      else if (const auto* s = std::get_if<std::string>(&params[i]))
        text[i] = *s;
      else
        continue;
      values[i] = text[i].c_str();
    }
    pqxx::result r;
    try {
      r = work_.exec_params(ToDollarParams(sql), pqxx::prepare::make_dynamic_params(values));
    } catch (const pqxx::integrity_constraint_violation& e) {
      throw SqlConstraintError(e.what());
    }
    SqlRows rows;
    rows.cells.reserve(r.size());
    for (const auto& row : r) {
      auto& out = rows.cells.emplace_back();
      for (const auto& field : row) {
        if (field.is_null())
          out.emplace_back();
        else
          out.emplace_back(std::string(field.c_str(), field.size()));
      }
    }
    return rows;
  }

 private:
  pqxx::work& work_;
};

class PostgresDatabase final : public SqlDatabase {
 public:
  explicit PostgresDatabase(const std::string& connection) : connection_(connection) {
    try {
      idle_.push_back(std::make_unique<pqxx::connection>(connection_));
    } catch (const std::exception& e) {
      throw SqlError(std::string("cannot connect to postgresql: ") + e.what());
    }
    open_ = 1;
  }

  SqlDialect dialect() const override { return SqlDialect::Postgres; }

  void Transact(const std::function<void(SqlTransaction&)>& fn) override {
    for (int attempt = 0;; ++attempt) {
      auto conn = Acquire();
      try {
        pqxx::work work(*conn);
        PostgresTransaction tx(work);
        fn(tx);
        work.commit();
        Release(std::move(conn));
        return;
      } catch (const pqxx::transaction_rollback&) {
        Release(std::move(conn));
        if (attempt < 4) continue;
        throw SqlError("transaction kept conflicting");
      } catch (const pqxx::broken_connection& e) {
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
  std::unique_ptr<pqxx::connection> Acquire() {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (!idle_.empty()) {
        auto c = std::move(idle_.back());
        idle_.pop_back();
        return c;
      }
      if (open_ < kPostgresPoolSize) {
        ++open_;
        lock.unlock();
        try {
          return std::make_unique<pqxx::connection>(connection_);
        } catch (const std::exception& e) {
          Drop();
          throw SqlError(std::string("cannot connect to postgresql: ") + e.what());
        }
      }
      available_.wait(lock);
    }
  }
  void Release(std::unique_ptr<pqxx::connection> c) {
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(c));
    available_.notify_one();
  }
  void Drop() {
    std::lock_guard lock(mutex_);
    --open_;
    available_.notify_one();
  }

  std::string connection_;
  std::mutex mutex_;
  std::condition_variable available_;
  std::vector<std::unique_ptr<pqxx::connection>> idle_;
  int open_ = 0;
};

}  // namespace

std::unique_ptr<SqlDatabase> OpenPostgresDatabase(const std::string& connection) {
  return std::make_unique<PostgresDatabase>(connection);
}

}  // namespace server::backend
