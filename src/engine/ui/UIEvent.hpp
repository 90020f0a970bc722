#pragma once
// A list of listeners called in the order added (a button's click, a toggle's value change).
// Listeners added at run time are not copied with their element: a copied button starts silent.
#include <functional>
#include <vector>

namespace engine::ui {

template <class... Args>
class UIEvent {
 public:
  UIEvent() = default;
  UIEvent(const UIEvent&) {}
  UIEvent& operator=(const UIEvent&) { return *this; }

  void AddListener(std::function<void(Args...)> fn) { listeners_.push_back(std::move(fn)); }
  void RemoveAllListeners() { listeners_.clear(); }
  size_t listenerCount() const { return listeners_.size(); }
  void Invoke(Args... args) {
    // A listener may add or remove listeners; call the ones present at the start.
    auto copy = listeners_;
    for (auto& fn : copy) fn(args...);
  }

 private:
  std::vector<std::function<void(Args...)>> listeners_;
};

}  // namespace engine::ui
