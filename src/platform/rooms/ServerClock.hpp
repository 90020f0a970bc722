#pragma once
// The client's estimate of the room server's clock. Each pong gives a sample (round trip, and the
// offset of the server's time from ours at the middle of the trip); the estimate is the offset of
// the sample with the shortest round trip among the recent ones, since its middle is the surest.
// Before the first pong the Connected message's server time seeds it.
#include <cstddef>
#include <deque>
#include <optional>

namespace platform {

class ServerClock {
 public:
  static constexpr size_t kSamples = 8;

  void Reset();
  // The server's time as the connection was accepted; used until a pong arrives.
  void Seed(double serverTime, double localNow);
  // A pong for a ping sent at `clientTime` (our clock); the round trip in seconds, or nothing
  // when the sample is unusable (from the future, or not a finite time).
  std::optional<double> AddPong(double clientTime, double serverTime, double localNow);

  bool known() const { return known_; }
  // Server seconds at `localNow`; 0 before anything is known.
  double Time(double localNow) const;

 private:
  struct Sample {
    double rtt;
    double offset;
  };
  std::deque<Sample> samples_;
  double offset_ = 0;
  bool known_ = false;
};

}  // namespace platform
