/*
 * Refills each bucket only when it is looked at, from the time elapsed since its last update, so
 * no timer is needed.
 */
#include "server/backend/RateLimiter.hpp"

#include <algorithm>

namespace server::backend {

bool RateLimiter::Allow(const std::string& key, std::int64_t nowMicros) {
  std::lock_guard lock(mutex_);
  // Full buckets carry no information; dropping them bounds the map under many addresses.
  if (buckets_.size() > 100000) {
    for (auto it = buckets_.begin(); it != buckets_.end();) {
      const double t = it->second.tokens + (nowMicros - it->second.at) / 1e6 * rate_;
      it = t >= burst_ ? buckets_.erase(it) : std::next(it);
    }
  }
  auto [it, fresh] = buckets_.try_emplace(key, Bucket{burst_, nowMicros});
  Bucket& b = it->second;
  // At rate 2 and burst 5, a bucket holding 1 token has 4 after 1.5 seconds.
  if (!fresh && nowMicros > b.at) b.tokens = std::min(burst_, b.tokens + (nowMicros - b.at) / 1e6 * rate_);
  // Never moves back, so a late-arriving older timestamp cannot earn the same interval twice.
  b.at = std::max(b.at, nowMicros);
  if (b.tokens < 1.0) return false;
  b.tokens -= 1.0;
  return true;
}

}  // namespace server::backend
