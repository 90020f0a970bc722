#pragma once
// What one peer may have the server relay: a token bucket per kind of message (properties,
// calls, streams, views) and per remote call by name, filled from the config's Budgets. It also
// keeps the busiest second the peer had of each, which the server logs when the peer leaves a
// room, so that the budgets can be set from what honest clients send.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "server/rooms/ServerConfig.hpp"

namespace server::rooms {

enum class RelayKind : uint8_t { Properties, Calls, Streams, Views };
inline constexpr size_t kRelayKinds = 4;
const char* RelayKindName(RelayKind kind);

// Messages and bytes flow in at the budget's rates; the bucket holds `burst` seconds of them and
// starts full. A message passes when a whole message and any bytes are left; its bytes may leave
// the bucket in debt. A side whose rate is 0 is unbounded.
class TokenBucket {
 public:
  // Takes one message of `bytes` if both fit; false (nothing taken) otherwise.
  bool Take(const Budget& budget, double burst, size_t bytes, double now);

 private:
  bool started_ = false;
  double messages_ = 0, bytes_ = 0, last_ = 0;
};

// The busiest one-second window seen: messages and bytes in it.
class PeakCounter {
 public:
  void Add(size_t bytes, double now);
  uint32_t peakMessages() const { return peakMessages_; }
  uint64_t peakBytes() const { return peakBytes_; }

 private:
  double windowStart_ = -1;
  uint32_t messages_ = 0, peakMessages_ = 0;
  uint64_t bytes_ = 0, peakBytes_ = 0;
};

class RelayBudgets {
 public:
  // `rights` must outlive this (the server's config); without one nothing is limited.
  explicit RelayBudgets(const RightsConfig* rights = nullptr) : rights_(rights) {}

  // False when a message of this kind and size is past the peer's budget; it is then not counted.
  bool Admit(RelayKind kind, size_t bytes, double now);
  // A remote call's own limit by name (its kind's budget is Admit's). Names the config does not
  // know are neither limited nor tracked one by one.
  bool AdmitCall(const std::string& method, double now);

  // "properties 3 (210 B), calls 12 (600 B), ...; FireRemoteRPC 9, DamageRemote 4": the busiest
  // second of each kind and of each call name seen.
  std::string PeaksText() const;

 private:
  struct PerCall {
    TokenBucket bucket;
    PeakCounter peak;
  };
  const RightsConfig* rights_;
  TokenBucket buckets_[kRelayKinds];
  PeakCounter peaks_[kRelayKinds];
  std::map<std::string, PerCall> calls_;  // only names the config lists (rules or limits)
};

}  // namespace server::rooms
