#pragma once
// The trigger overlaps and body contacts of the last step, kept by pair, and the events that take
// them to this step's: exits, then enters, then stays (triggers only), each to every live component
// of both objects. Internal to the physics library.
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "engine/Object.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/Collision.hpp"

namespace engine {

class PairTracker {
 public:
  using Key = std::pair<uint64_t, uint64_t>;  // lower id first
  static Key KeyOf(const Collider& a, const Collider& b) {
    return a.id() < b.id() ? Key{a.id(), b.id()} : Key{b.id(), a.id()};
  }

  // A trigger overlap found this step, lower id first.
  using Overlaps = std::map<Key, std::pair<Collider*, Collider*>>;
  // A touch found this step: `a` has the lower id, the normals point from b towards a.
  struct Touch {
    Collider* a;
    Collider* b;
    std::vector<ContactPoint> points;
  };
  using Touches = std::map<Key, Touch>;

  // Delivers what changed since the last step. Receivers may disable or destroy colliders while
  // events go out; a pair that ended meanwhile gets no enter or stay.
  void UpdateTriggers(const Overlaps& now);
  void UpdateContacts(Touches& now);
  // The collider with this id leaves its world: its pairs end now, and the exits of those that
  // had entered go out when `deliverExits`.
  void EndPairsOf(uint64_t id, bool deliverExits);

 private:
  struct Pair {
    Ref<Collider> a, b;
    bool entered = false;
  };
  std::map<Key, Pair> triggerPairs_, contactPairs_;
};

}  // namespace engine
