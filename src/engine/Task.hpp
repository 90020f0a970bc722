#pragma once
// Timed tasks: C++20 coroutines that a component starts under a name and that the frame loop
// resumes. Inside one:
//   co_await Seconds(1.5f);        // scaled time
//   co_await RealSeconds(1.0f);    // real time
//   co_await NextFrame();          // the task phase of the next frame
//   co_await EndOfFrame();         // the end of this frame, after the GUI passes
//   co_await Until([&] { return ready; });  // checked once a frame from the next frame on
//   co_await OtherTask();          // runs another task to its end first
#include <coroutine>
#include <functional>
#include <utility>

namespace engine {

struct TaskWait {
  enum class Kind : unsigned char { None, NextFrame, Seconds, RealSeconds, EndOfFrame, Until };
  Kind kind = Kind::None;
  double until = 0;             // Seconds / RealSeconds: the clock value to reach
  int frame = 0;                // frame count when the wait began
  unsigned long long pass = 0;  // scheduler pass when the wait began (EndOfFrame)
  std::function<bool()> predicate;
};

class Task {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct promise_type {
    promise_type* root = this;     // outermost task of a chain of awaited tasks
    std::coroutine_handle<> leaf;  // root only: the innermost task, the one to resume
    Handle parent;                 // the task awaiting this one
    TaskWait wait;                 // root only: what the chain waits for
    bool done = false;
    bool failed = false;  // root only: an exception ended the chain

    Task get_return_object() { return Task(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(Handle h) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };

  Task() = default;
  explicit Task(Handle h) : handle_(h) {}
  Task(Task&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Task& operator=(Task&& o) noexcept {
    if (this != &o) {
      Reset();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() { Reset(); }

  bool valid() const { return static_cast<bool>(handle_); }
  bool done() const { return !handle_ || handle_.promise().done; }
  Handle handle() const { return handle_; }

  // Awaiting a task runs it inside the awaiting one until it ends.
  struct Awaiter {
    Handle child;
    bool await_ready() const { return !child || child.promise().done; }
    std::coroutine_handle<> await_suspend(Handle parent);
    void await_resume() const {}
  };
  Awaiter operator co_await() const& { return Awaiter{handle_}; }

 private:
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

namespace detail {
void SetWait(Task::Handle h, TaskWait::Kind kind, double seconds, std::function<bool()> predicate = {});
}

struct Seconds {
  float seconds;
  explicit Seconds(float s) : seconds(s) {}
  bool await_ready() const { return false; }
  void await_suspend(Task::Handle h) const { detail::SetWait(h, TaskWait::Kind::Seconds, seconds); }
  void await_resume() const {}
};

struct RealSeconds {
  float seconds;
  explicit RealSeconds(float s) : seconds(s) {}
  bool await_ready() const { return false; }
  void await_suspend(Task::Handle h) const { detail::SetWait(h, TaskWait::Kind::RealSeconds, seconds); }
  void await_resume() const {}
};

struct NextFrame {
  bool await_ready() const { return false; }
  void await_suspend(Task::Handle h) const { detail::SetWait(h, TaskWait::Kind::NextFrame, 0); }
  void await_resume() const {}
};

struct EndOfFrame {
  bool await_ready() const { return false; }
  void await_suspend(Task::Handle h) const { detail::SetWait(h, TaskWait::Kind::EndOfFrame, 0); }
  void await_resume() const {}
};

struct Until {
  std::function<bool()> predicate;
  explicit Until(std::function<bool()> p) : predicate(std::move(p)) {}
  bool await_ready() const { return false; }
  void await_suspend(Task::Handle h) { detail::SetWait(h, TaskWait::Kind::Until, 0, std::move(predicate)); }
  void await_resume() const {}
};

}  // namespace engine
