/*
 * Turns the pairs found in a step into enter, stay and exit calls by comparing them with the pairs
 * remembered from the step before. Each update first brings its map up to date and gathers the
 * events in a list, and only then delivers them, so handlers may end pairs through EndPairsOf
 * without breaking a loop. The entered flag ties the two parts together: it is set just before an
 * enter goes out, and only pairs that carry it get stays and exits.
 */
#include "engine/physics/PairTracker.hpp"

#include <algorithm>

#include "engine/GameObject.hpp"
#include "engine/physics/CharacterController.hpp"
#include "engine/physics/Rigidbody.hpp"

namespace engine {

namespace {

// Controllers are asked first because the world never attaches a body to them; static geometry
// counts as standing still.
Vector3 VelocityOf(const Collider& c) {
  if (auto* cc = dynamic_cast<const CharacterController*>(&c)) return cc->velocity();
  if (const Rigidbody* b = c.attachedRigidbody()) return b->velocity();
  return {};
}

template <class F>
void ForLiveComponents(GameObject& o, F&& f) {
  // The list is taken before the first call, since a handler may add or remove components. Each
  // entry is looked up again right before its turn, which skips those destroyed or disabled by an
  // earlier handler.
  std::vector<Ref<Component>> list;
  list.reserve(o.componentCount());
  for (size_t i = 0; i < o.componentCount(); ++i) list.emplace_back(&o.GetComponentAt(i));
  for (auto& r : list)
    if (Component* c = r.get(); c && c->isActiveAndEnabled()) f(*c);
}

enum class Phase { Enter, Stay, Exit };

void DeliverTrigger(Phase phase, Collider& a, Collider& b) {
  auto send = [phase](Collider& self, Collider& other) {
    // Tested for each direction, as handlers of the first may destroy either collider before the
    // second is sent.
    if (self.destroyed() || other.destroyed()) return;
    ForLiveComponents(self.gameObject(), [&](Component& c) {
      if (other.destroyed()) return;
      if (phase == Phase::Enter)
        c.OnTriggerEnter(other);
      else if (phase == Phase::Stay)
        c.OnTriggerStay(other);
      else
        c.OnTriggerExit(other);
    });
  };
  send(a, b);
  send(b, a);
}

Collision CollisionFor(Collider& self, Collider& other, const std::vector<ContactPoint>& contacts, bool flip) {
  Collision col;
  col.collider = &other;
  col.rigidbody = other.attachedRigidbody();
  col.gameObject = &other.gameObject();
  col.transform = &other.transform();
  // Read at delivery, so after the step: 3 for self and -2 for the other along one axis gives 5.
  col.relativeVelocity = VelocityOf(self) - VelocityOf(other);
  col.contacts = contacts;
  for (auto& p : col.contacts) {
    // The points are recorded with normals from b towards a, which suits a as receiver; b needs
    // them reversed.
    if (flip) p.normal = -p.normal;
    p.thisCollider = &self;
    p.otherCollider = &other;
  }
  return col;
}

void DeliverCollision(Phase phase, Collider& a, Collider& b, const std::vector<ContactPoint>& contacts) {
  auto send = [phase, &contacts](Collider& self, Collider& other, bool flip) {
    if (self.destroyed() || other.destroyed()) return;
    Collision col = CollisionFor(self, other, contacts, flip);
    ForLiveComponents(self.gameObject(), [&](Component& c) {
      if (other.destroyed()) return;
      if (phase == Phase::Exit)
        c.OnCollisionExit(col);
      else
        c.OnCollisionEnter(col);
    });
  };
  send(a, b, false);
  send(b, a, true);
}

}  // namespace

void PairTracker::UpdateTriggers(const Overlaps& now) {
  struct Event {
    Phase phase;
    Key key;
    Ref<Collider> a, b;
  };
  std::vector<Event> events;
  for (auto p = triggerPairs_.begin(); p != triggerPairs_.end();) {
    if (!now.count(p->first)) {
      // A pair whose enter was never delivered ends silently, so receivers see no exit without an
      // enter.
      if (p->second.entered) events.push_back({Phase::Exit, p->first, p->second.a, p->second.b});
      p = triggerPairs_.erase(p);
    } else {
      ++p;
    }
  }
  for (auto& [key, ab] : now) {
    // try_emplace leaves a known pair alone, entered flag included; only a new one starts with the
    // flag off.
    auto [it, added] = triggerPairs_.try_emplace(key, Pair{Ref<Collider>(ab.first), Ref<Collider>(ab.second), false});
    if (added) events.push_back({Phase::Enter, key, it->second.a, it->second.b});
  }
  // Pairs added just above are not entered yet, so their first stay comes with the next step.
  for (auto& [key, pair] : triggerPairs_)
    if (pair.entered) events.push_back({Phase::Stay, key, pair.a, pair.b});
  // Exits first, so that passing from one volume straight into a like one ends inside.
  std::stable_sort(events.begin(), events.end(), [](const Event& x, const Event& y) {
    // The sort is stable, so within each rank the events keep the key order of the maps.
    auto rank = [](Phase p) { return p == Phase::Exit ? 0 : p == Phase::Enter ? 1 : 2; };
    return rank(x.phase) < rank(y.phase);
  });
  for (auto& e : events) {
    Collider* a = e.a.get();
    Collider* b = e.b.get();
    if (!a || !b) continue;
    if (e.phase != Phase::Exit) {
      auto it = triggerPairs_.find(e.key);
      if (it == triggerPairs_.end()) continue;  // ended while earlier events were delivered
      // Set before the call: if a handler ends the pair during its own enter, EndPairsOf still
      // finds it entered and can send the exit.
      if (e.phase == Phase::Enter) it->second.entered = true;
    }
    DeliverTrigger(e.phase, *a, *b);
  }
}

void PairTracker::UpdateContacts(Touches& now) {
  struct Event {
    Phase phase;
    Key key;
    Ref<Collider> a, b;
    std::vector<ContactPoint> points;
  };
  std::vector<Event> events;
  for (auto p = contactPairs_.begin(); p != contactPairs_.end();) {
    if (!now.count(p->first)) {
      if (p->second.entered) events.push_back({Phase::Exit, p->first, p->second.a, p->second.b, {}});
      p = contactPairs_.erase(p);
    } else {
      ++p;
    }
  }
  for (auto& [key, touch] : now) {
    auto [it, added] = contactPairs_.try_emplace(key, Pair{Ref<Collider>(touch.a), Ref<Collider>(touch.b), false});
    // The points are moved out of the caller's map, which is why `now` is not const here. Exits
    // were pushed before this loop and there are no stays, so no sort is needed.
    if (added) events.push_back({Phase::Enter, key, it->second.a, it->second.b, std::move(touch.points)});
  }
  for (auto& e : events) {
    Collider* a = e.a.get();
    Collider* b = e.b.get();
    if (!a || !b) continue;
    if (e.phase == Phase::Enter) {
      auto it = contactPairs_.find(e.key);
      if (it == contactPairs_.end()) continue;
      it->second.entered = true;
    }
    DeliverCollision(e.phase, *a, *b, e.points);
  }
}

void PairTracker::EndPairsOf(uint64_t id, bool deliverExits) {
  // Pairs are copied out and erased before any exit is delivered. A handler that ends pairs of the
  // same collider again finds them gone, so no exit is sent twice.
  std::vector<Pair> triggerExits, contactExits;
  for (auto* pairs : {&triggerPairs_, &contactPairs_}) {
    for (auto p = pairs->begin(); p != pairs->end();) {
      if (p->first.first == id || p->first.second == id) {
        if (p->second.entered) (pairs == &triggerPairs_ ? triggerExits : contactExits).push_back(p->second);
        p = pairs->erase(p);
      } else {
        ++p;
      }
    }
  }
  if (!deliverExits) return;
  for (auto& p : triggerExits)
    if (p.a && p.b) DeliverTrigger(Phase::Exit, *p.a, *p.b);
  for (auto& p : contactExits)
    if (p.a && p.b) DeliverCollision(Phase::Exit, *p.a, *p.b, {});
}

}  // namespace engine
