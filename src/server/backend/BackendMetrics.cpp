/*
 * Counts answered requests in atomic counters and writes them out as Prometheus text. Request adds
 * to one status cell, one duration bucket and the time sum of a single operation, and Render later
 * walks the same cells by the same indexes. Neither takes a lock, so a page rendered while
 * requests finish may show one in some series and not yet in others.
 */
#include "server/backend/BackendMetrics.hpp"

#include <sys/resource.h>

#include <cstdio>

#include "protocol/backend/BackendOperation.hpp"

namespace server::backend {

void BackendMetrics::Request(std::size_t operation, int status, std::int64_t micros) {
  // An index out of range is counted under kNoOperation, which Render labels "none", instead of
  // reaching past the array.
  PerOperation& op = operations_[operation < kMaxOperations ? operation : kNoOperation];
  // A status not in kStatuses ends the search at kStatuses.size(), the extra last cell that Render
  // prints as "other".
  std::size_t s = 0;
  while (s < kStatuses.size() && kStatuses[s] != status) ++s;
  op.byStatus[s].fetch_add(1, std::memory_order_relaxed);
  // Bounds are inclusive, as Prometheus' `le` requires: with a bound of 250, 250 us falls in that
  // bucket and 251 in the next. Times above the last bound go to the extra cell, shown as +Inf.
  std::size_t b = 0;
  while (b < kBucketMicros.size() && micros > kBucketMicros[b]) ++b;
  op.buckets[b].fetch_add(1, std::memory_order_relaxed);
  // A negative time would turn into a huge unsigned number and spoil the sum for good, so it adds
  // zero.
  op.micros.fetch_add(static_cast<std::uint64_t>(micros < 0 ? 0 : micros), std::memory_order_relaxed);
}

namespace {

std::string Seconds(double s) {
  char text[32];
  // Six decimals keep whole microseconds: 1500 us is written as 0.001500.
  std::snprintf(text, sizeof text, "%.6f", s);
  return text;
}

// A bucket's bound as Prometheus clients write it ("0.00025", "1").
std::string Bound(double s) {
  char text[32];
  // %g drops trailing zeros but keeps six significant digits at most, so a finer bound would be
  // rounded in its label.
  std::snprintf(text, sizeof text, "%g", s);
  return text;
}

}  // namespace

std::string BackendMetrics::Render() const {
  const auto operations = protocol::backend::Operations();
  auto name = [&](std::size_t i) {
    return i < operations.size() ? std::string(operations[i].path) : std::string("none");
  };
  // Slots past the known operations are skipped, except the one for requests without an operation.
  auto used = [&](std::size_t i) { return i < operations.size() || i == kNoOperation; };
  std::string out;
  out += "# HELP vantrell_backend_requests_total Requests answered, by operation path and HTTP status.\n";
  out += "# TYPE vantrell_backend_requests_total counter\n";
  for (std::size_t i = 0; i < kMaxOperations; ++i) {
    if (!used(i)) continue;
    for (std::size_t s = 0; s <= kStatuses.size(); ++s) {
      const auto n = operations_[i].byStatus[s].load(std::memory_order_relaxed);
      // A status appears once it has been counted; the histograms below are written even at zero.
      if (n == 0) continue;
      out += "vantrell_backend_requests_total{operation=\"" + name(i) + "\",status=\"" +
             (s < kStatuses.size() ? std::to_string(kStatuses[s]) : std::string("other")) + "\"} " + std::to_string(n) +
             "\n";
    }
  }
  out += "# HELP vantrell_backend_request_duration_seconds Time from a whole request to its answer, by operation.\n";
  out += "# TYPE vantrell_backend_request_duration_seconds histogram\n";
  for (std::size_t i = 0; i < kMaxOperations; ++i) {
    if (!used(i)) continue;
    const PerOperation& op = operations_[i];
    std::uint64_t cumulative = 0;
    const std::string label = "operation=\"" + name(i) + "\"";
    for (std::size_t b = 0; b <= kBucketMicros.size(); ++b) {
      // Request fills one bucket per call, while the format wants running totals: cells of 3, 2, 0
      // and 1 are written as 3, 5, 5 and 6.
      cumulative += op.buckets[b].load(std::memory_order_relaxed);
      const std::string le = b < kBucketMicros.size() ? Bound(kBucketMicros[b] / 1e6) : std::string("+Inf");
      out += "vantrell_backend_request_duration_seconds_bucket{" + label + ",le=\"" + le + "\"} " +
             std::to_string(cumulative) + "\n";
    }
    out += "vantrell_backend_request_duration_seconds_sum{" + label + "} " +
           Seconds(op.micros.load(std::memory_order_relaxed) / 1e6) + "\n";
    // Taken from the running total, not from a counter of its own, so it equals the +Inf bucket
    // even while requests arrive.
    out += "vantrell_backend_request_duration_seconds_count{" + label + "} " + std::to_string(cumulative) + "\n";
  }
  out += "# HELP vantrell_backend_database_errors_total Calls that failed in storage (answered InternalError).\n";
  out += "# TYPE vantrell_backend_database_errors_total counter\n";
  out += "vantrell_backend_database_errors_total " + std::to_string(databaseErrors_.load()) + "\n";
  out += "# HELP vantrell_backend_connections_open Connections open now.\n";
  out += "# TYPE vantrell_backend_connections_open gauge\n";
  out += "vantrell_backend_connections_open " + std::to_string(open_.load()) + "\n";
  out += "# HELP vantrell_backend_admission_total What connection admission did beyond letting one in.\n";
  out += "# TYPE vantrell_backend_admission_total counter\n";
  // Labels are matched to admission_ by position, so the order and number of both must change
  // together.
  const char* kinds[] = {"idle_closed", "refused_per_address", "refused_full"};
  for (std::size_t k = 0; k < admission_.size(); ++k)
    out += std::string("vantrell_backend_admission_total{what=\"") + kinds[k] + "\"} " +
           std::to_string(admission_[k].load()) + "\n";
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Seconds and microseconds are summed apart, then joined: 1.7 s user and 0.6 s system give 1 +
  // 1300000 / 1e6 = 2.3.
  const double cpu =
      usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  out += "# HELP process_cpu_seconds_total User and system CPU time of the backend process.\n";
  out += "# TYPE process_cpu_seconds_total counter\n";
  out += "process_cpu_seconds_total " + Seconds(cpu) + "\n";
  return out;
}

}  // namespace server::backend
