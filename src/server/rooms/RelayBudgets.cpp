/*
 * Decides whether one peer's message may be relayed and remembers how busy the admitted traffic
 * was. Admit draws on the bucket of the message's kind, AdmitCall on the bucket of one call name,
 * and neither calls the other. A peak counter is touched only after its bucket has let the message
 * through, so refused traffic never shows in PeaksText. Nothing here reads a clock: the caller
 * passes `now` in seconds.
 */
#include "server/rooms/RelayBudgets.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace server::rooms {

const char* RelayKindName(RelayKind kind) {
  switch (kind) {
    case RelayKind::Properties:
      return "properties";
    case RelayKind::Calls:
      return "calls";
    case RelayKind::Streams:
      return "streams";
    case RelayKind::Views:
      return "views";
  }
  return "?";
}

bool TokenBucket::Take(const Budget& budget, double burst, size_t bytes, double now) {
  const double maxMessages = budget.perSecond * burst, maxBytes = budget.bytesPerSecond * burst;
  if (!started_) {
    started_ = true;
    messages_ = maxMessages;
    bytes_ = maxBytes;
    last_ = now;
  }
  // A `now` behind the last one refills nothing rather than draining the bucket.
  const double dt = std::max(0.0, now - last_);
  last_ = now;
  // With 10 per second and a burst of 2 the cap is 20: 5 left become 10 after half a second, and
  // stay at 20 however long the peer is idle.
  messages_ = std::min(maxMessages, messages_ + dt * budget.perSecond);
  bytes_ = std::min(maxBytes, bytes_ + dt * budget.bytesPerSecond);
  // A message larger than what is left passes while anything is, and leaves the bucket in debt:
  // the rate holds over time, and a message larger than the whole bucket is not refused for good.
  const bool messageOk = budget.perSecond <= 0 || messages_ >= 1;
  const bool bytesOk = budget.bytesPerSecond <= 0 || bytes_ > 0;
  if (!messageOk || !bytesOk) return false;
  if (budget.perSecond > 0) messages_ -= 1;
  // At 1000 B/s and a burst of 2, a 5000 B message on a full bucket leaves -3000, so the next one
  // has to wait just over 3 s.
  if (budget.bytesPerSecond > 0) bytes_ -= double(bytes);
  return true;
}

void PeakCounter::Add(size_t bytes, double now) {
  // Windows do not slide: one opens with the first message after the previous has run out, so a
  // burst across the boundary is split between two. A negative start means none is open yet.
  if (windowStart_ < 0 || now - windowStart_ >= 1.0) {
    windowStart_ = now;
    messages_ = 0;
    bytes_ = 0;
  }
  ++messages_;
  bytes_ += bytes;
  peakMessages_ = std::max(peakMessages_, messages_);
  peakBytes_ = std::max(peakBytes_, bytes_);
}

bool RelayBudgets::Admit(RelayKind kind, size_t bytes, double now) {
  if (!rights_) return true;
  const Budgets& b = rights_->budgets;
  const Budget* budget = nullptr;
  switch (kind) {
    case RelayKind::Properties:
      budget = &b.properties;
      break;
    case RelayKind::Calls:
      budget = &b.calls;
      break;
    case RelayKind::Streams:
      budget = &b.streams;
      break;
    case RelayKind::Views:
      budget = &b.views;
      break;
  }
  const size_t k = size_t(kind);
  if (!buckets_[k].Take(*budget, b.burstSeconds, bytes, now)) return false;
  peaks_[k].Add(bytes, now);
  return true;
}

bool RelayBudgets::AdmitCall(const std::string& method, double now) {
  if (!rights_) return true;
  auto limit = rights_->budgets.callsPerSecond.find(method);
  const bool limited = limit != rights_->budgets.callsPerSecond.end();
  // Leaving before the map is touched keeps `calls_` from growing with names a peer makes up.
  if (!limited && !rights_->rpcRules.count(method)) return true;
  PerCall& call = calls_[method];
  // The zero byte rate turns the byte side off, so only the number of calls counts.
  if (limited && !call.bucket.Take(Budget{limit->second, 0}, rights_->budgets.burstSeconds, 0, now)) return false;
  call.peak.Add(0, now);
  return true;
}

// Messages and bytes peak separately, so the two figures of one kind may come from different
// windows.
std::string RelayBudgets::PeaksText() const {
  std::string s;
  for (size_t k = 0; k < kRelayKinds; ++k)
    s += fmt::format("{}{} {} ({} B)", k ? ", " : "", RelayKindName(RelayKind(k)), peaks_[k].peakMessages(),
                     peaks_[k].peakBytes());
  bool first = true;
  for (const auto& [name, call] : calls_) {
    s += fmt::format("{}{} {}", first ? "; " : ", ", name, call.peak.peakMessages());
    first = false;
  }
  return s;
}

}  // namespace server::rooms
