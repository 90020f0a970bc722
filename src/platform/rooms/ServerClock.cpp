/*
 * Turns ping round trips into an offset added to the local time; each local time passed in must
 * come from one clock.
 */
#include "platform/rooms/ServerClock.hpp"

#include <algorithm>
#include <cmath>

namespace platform {

void ServerClock::Reset() {
  samples_.clear();
  offset_ = 0;
  known_ = false;
}

// Does nothing once the clock is known, so a late seed cannot replace a pong's estimate.
void ServerClock::Seed(double serverTime, double localNow) {
  if (known_ || !std::isfinite(serverTime)) return;
  offset_ = serverTime - localNow;
  known_ = true;
}

std::optional<double> ServerClock::AddPong(double clientTime, double serverTime, double localNow) {
  const double rtt = localNow - clientTime;
  // The negated comparison also rejects NaN.
  if (!(rtt >= 0) || !std::isfinite(rtt) || !std::isfinite(serverTime)) return std::nullopt;
  // Sent at 10.0, received at 10.2, server time 50.0: the offset is 50.0 - 10.1 = 39.9.
  samples_.push_back({rtt, serverTime - (clientTime + rtt / 2)});
  while (samples_.size() > kSamples) samples_.pop_front();
  auto best = std::min_element(samples_.begin(), samples_.end(),
                               [](const Sample& a, const Sample& b) { return a.rtt < b.rtt; });
  offset_ = best->offset;
  known_ = true;
  return rtt;
}

double ServerClock::Time(double localNow) const { return known_ ? std::max(0.0, localNow + offset_) : 0.0; }

}  // namespace platform
