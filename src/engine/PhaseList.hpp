#pragma once
// The components that take part in one frame phase (FixedUpdate, Update, LateUpdate, OnGUI): live,
// started and implementing that hook, in creation order. The App keeps one list per phase up to date
// on enable, disable, start and destroy, so that a phase walks only what it calls.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/Component.hpp"

namespace engine {

class PhaseList {
 public:
  void Add(Component& c) {
    auto at = std::upper_bound(list_.begin(), list_.end(), c.serial_, After);
    list_.insert(at, &c);
    ++edits_;
  }
  void Remove(Component& c) {
    auto at = std::lower_bound(list_.begin(), list_.end(), &c, Earlier);
    if (at != list_.end() && *at == &c) {
      list_.erase(at);
      ++edits_;
    }
  }
  size_t size() const { return list_.size(); }

  // Calls `f` on each listed component in order. A call may enable, disable or destroy
  // components: the walk then goes on after the one just called, so that what is listed behind it
  // at that moment still runs this time and nothing runs twice.
  template <class F>
  void ForEach(F&& f) {
    for (size_t i = 0; i < list_.size();) {
      Component& c = *list_[i];
      const uint64_t serial = c.serial_;
      const unsigned edits = edits_;
      f(c);
      if (edits_ == edits)
        ++i;
      else
        i = static_cast<size_t>(std::upper_bound(list_.begin(), list_.end(), serial, After) - list_.begin());
    }
  }

 private:
  static bool After(uint64_t serial, const Component* c) { return serial < c->serial_; }
  static bool Earlier(const Component* a, const Component* b) { return a->serial_ < b->serial_; }
  std::vector<Component*> list_;
  unsigned edits_ = 0;
};

}  // namespace engine
