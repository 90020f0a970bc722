#pragma once
// A first-in first-out queue on one growing buffer. Unlike std::deque it frees nothing as it
// drains, so a queue that fills and empties every frame stops allocating once it has grown.
#include <cstddef>
#include <utility>
#include <vector>

namespace engine {

template <class T>
class FifoQueue {
 public:
  bool empty() const { return head_ == items_.size(); }
  size_t size() const { return items_.size() - head_; }
  T& front() { return items_[head_]; }

  void push_back(T v) {
    // Before the buffer grows, the slots already taken from the front are given back.
    if (head_ > 0 && items_.size() == items_.capacity()) {
      items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(head_));
      head_ = 0;
    }
    items_.push_back(std::move(v));
  }
  void push_front(T v) {
    if (head_ > 0) {
      items_[--head_] = std::move(v);
    } else {
      items_.insert(items_.begin(), std::move(v));
    }
  }
  void pop_front() {
    if (++head_ == items_.size()) clear();
  }
  void clear() {
    items_.clear();  // keeps the capacity
    head_ = 0;
  }

 private:
  std::vector<T> items_;
  size_t head_ = 0;
};

}  // namespace engine
