#pragma once
// Delayed calls by name: once after a delay, or repeating with a first delay and a period, in
// scaled time; they end with their component.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Object.hpp"

namespace engine {

class App;
class Component;

class InvokeScheduler {
 public:
  explicit InvokeScheduler(App& app) : app_(app) {}

  void Add(Component& owner, std::string name, float delay, float period, std::function<void()> fn);
  void Cancel(const Component& owner);
  void Cancel(const Component& owner, std::string_view name);
  bool IsInvoking(const Component& owner) const;
  bool IsInvoking(const Component& owner, std::string_view name) const;
  // Frame phase 6, after the tasks: every call that is due, earliest first.
  void RunDue();
  void Clear() { entries_.clear(); }

 private:
  struct Entry {
    std::shared_ptr<Object::Life> owner;
    const Component* ownerRaw;
    std::string name;
    double due;
    float period;  // < 0: once
    std::function<void()> fn;
    unsigned long long seq;
    int addedFrame;
    bool cancelled = false;
  };
  App& app_;
  std::vector<Entry> entries_;
  unsigned long long seq_ = 0;
  bool running_ = false;
};

}  // namespace engine
