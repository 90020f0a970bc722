#include "engine/InvokeScheduler.hpp"

#include <algorithm>

#include "engine/App.hpp"

namespace engine {

void InvokeScheduler::Add(Component& owner, std::string name, float delay, float period, std::function<void()> fn) {
  double due = app_.time.timeExact + std::max(0.0f, delay);
  entries_.push_back(
      Entry{owner.life(), &owner, std::move(name), due, period, std::move(fn), seq_++, app_.time.frameCount});
}

void InvokeScheduler::Cancel(const Component& owner) {
  for (auto& e : entries_)
    if (e.ownerRaw == &owner) e.cancelled = true;
  if (!running_) std::erase_if(entries_, [](const Entry& e) { return e.cancelled; });
}

void InvokeScheduler::Cancel(const Component& owner, std::string_view name) {
  for (auto& e : entries_)
    if (e.ownerRaw == &owner && e.name == name) e.cancelled = true;
  if (!running_) std::erase_if(entries_, [](const Entry& e) { return e.cancelled; });
}

bool InvokeScheduler::IsInvoking(const Component& owner) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const Entry& e) { return !e.cancelled && e.ownerRaw == &owner && e.owner->object; });
}

bool InvokeScheduler::IsInvoking(const Component& owner, std::string_view name) const {
  return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) {
    return !e.cancelled && e.ownerRaw == &owner && e.name == name && e.owner->object;
  });
}

void InvokeScheduler::RunDue() {
  const double now = app_.time.timeExact + 1e-6;  // forgives float frame deltas summed in double
  const int frame = app_.time.frameCount;
  running_ = true;
  // Earliest due first; calls added while these run wait for a later frame.
  for (;;) {
    Entry* next = nullptr;
    for (auto& e : entries_) {
      if (e.cancelled || !e.owner->object || e.addedFrame >= frame || e.due > now) continue;
      if (!next || e.due < next->due || (e.due == next->due && e.seq < next->seq)) next = &e;
    }
    if (!next) break;
    // Copy what the call needs: the call may add entries and move the vector.
    auto fn = next->fn;
    if (next->period < 0) {
      next->cancelled = true;
    } else {
      // A repeating call keeps its period and fires at most once a frame.
      next->due += std::max(0.0f, next->period);
      next->addedFrame = frame;
    }
    if (fn) fn();
  }
  running_ = false;
  std::erase_if(entries_, [](const Entry& e) { return e.cancelled || !e.owner->object; });
}

}  // namespace engine
