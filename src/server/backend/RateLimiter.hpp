#pragma once
// A token bucket per client address: `ratePerSecond` refill, `burst` capacity.
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server::backend {

class RateLimiter {
 public:
  RateLimiter(double ratePerSecond, double burst) : rate_(ratePerSecond), burst_(burst) {}
  // Takes one token for `key` at `nowMicros`; false when the bucket is empty.
  bool Allow(const std::string& key, std::int64_t nowMicros);

 private:
  struct Bucket {
    double tokens;
    std::int64_t at;
  };
  double rate_, burst_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace server::backend
