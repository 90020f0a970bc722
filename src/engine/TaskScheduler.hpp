#pragma once
// Runs the App's timed tasks: resumes each in start order when its wait is over, ends tasks whose
// component is gone, and frees stopped tasks only when none of them is running.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Object.hpp"
#include "engine/Task.hpp"

namespace engine {

class App;
class Component;

class TaskScheduler {
 public:
  explicit TaskScheduler(App& app) : app_(app) {}
  ~TaskScheduler();

  void Start(Component& owner, std::string name, Task task);
  void Stop(const Component& owner, std::string_view name);
  void StopAll(const Component& owner);
  bool IsRunning(const Component& owner, std::string_view name) const;
  size_t runningCount() const;

  // Frame phase 6: tasks waiting for the next frame, seconds or a condition.
  void RunDue();
  // Frame phase 9: tasks waiting for the end of the frame.
  void RunEndOfFrame();
  unsigned long long pass() const { return pass_; }
  // Drops every task now (App shutdown).
  void Clear();

 private:
  struct Entry {
    std::shared_ptr<Object::Life> owner;
    const Component* ownerRaw;
    std::string name;
    Task task;
    bool stopped = false;
  };
  void Resume(size_t i);
  void Sweep();
  bool Due(const TaskWait& w, bool endOfFrame) const;

  App& app_;
  std::vector<Entry> entries_;
  unsigned long long pass_ = 1;
  int running_ = 0;
  bool needsSweep_ = false;
};

}  // namespace engine
