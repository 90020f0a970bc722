#pragma once
// Counters for operators, written in Prometheus' text format: requests by operation and HTTP status,
// a latency histogram per operation, database errors, what connection admission did, and the
// process's CPU time. Lock-free counters: recording costs a few atomic additions per call.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace server::backend {

class BackendMetrics {
 public:
  // Operations by their index in protocol::backend::Operations(); kNoOperation for requests that
  // named none (unknown paths, and what the HTTP layer refused before a path was read).
  static constexpr std::size_t kMaxOperations = 32;
  static constexpr std::size_t kNoOperation = kMaxOperations - 1;

  void Request(std::size_t operation, int status, std::int64_t micros);
  void DatabaseError() { databaseErrors_.fetch_add(1, std::memory_order_relaxed); }
  enum class Admission { Evicted, OverAddressLimit, Full };
  void Admitted(Admission what) { admission_[static_cast<std::size_t>(what)].fetch_add(1, std::memory_order_relaxed); }
  void OpenConnections(std::int64_t open) { open_.store(open, std::memory_order_relaxed); }

  // The exposition text (text/plain; version=0.0.4).
  std::string Render() const;

 private:
  static constexpr std::array<int, 11> kStatuses{200, 400, 401, 404, 405, 409, 413, 429, 431, 500, 503};
  static constexpr std::size_t kOtherStatus = kStatuses.size();
  // Upper bounds of the latency buckets, in microseconds (+Inf after them).
  static constexpr std::array<std::int64_t, 12> kBucketMicros{100,   250,   500,   1000,   2500,   5000,
                                                              10000, 25000, 50000, 100000, 250000, 1000000};
  using Counter = std::atomic<std::uint64_t>;
  struct PerOperation {
    std::array<Counter, kStatuses.size() + 1> byStatus{};
    std::array<Counter, kBucketMicros.size() + 1> buckets{};  // not cumulative; summed when written
    Counter micros{0};
  };
  std::array<PerOperation, kMaxOperations> operations_{};
  Counter databaseErrors_{0};
  std::array<Counter, 3> admission_{};
  std::atomic<std::int64_t> open_{0};
};

}  // namespace server::backend
