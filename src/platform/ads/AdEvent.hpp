#pragma once
// An ad's event: handlers keyed by their owner, so that registering again replaces (an owner is
// registered once) and an owner can take its handler off.
#include <functional>
#include <utility>
#include <vector>

namespace platform {

template <class... Args>
class AdEvent {
 public:
  using Handler = std::function<void(Args...)>;
  void Add(const void* owner, Handler fn) {
    Remove(owner);
    handlers_.push_back({owner, std::move(fn)});
  }
  void Remove(const void* owner) {
    std::erase_if(handlers_, [owner](const auto& h) { return h.first == owner; });
  }
  std::size_t size() const { return handlers_.size(); }
  void Invoke(Args... args) const {
    auto copy = handlers_;
    for (auto& h : copy) h.second(args...);
  }

 private:
  std::vector<std::pair<const void*, Handler>> handlers_;
};

}  // namespace platform
