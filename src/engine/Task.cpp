#include "engine/Task.hpp"

#include <exception>

#include "engine/App.hpp"
#include "engine/TaskScheduler.hpp"

namespace engine {

std::coroutine_handle<> Task::promise_type::FinalAwaiter::await_suspend(Handle h) noexcept {
  auto& p = h.promise();
  p.done = true;
  // After an exception the awaiting tasks do not go on as if the awaited one had done its work:
  // the whole chain ends.
  if (p.root->failed) {
    p.root->done = true;
    return std::noop_coroutine();
  }
  if (p.parent) {
    p.root->leaf = p.parent;
    return p.parent;
  }
  return std::noop_coroutine();
}

void Task::promise_type::unhandled_exception() {
  // Exceptions never cross a component boundary: the task ends and the log says why.
  std::string what = "unknown exception";
  try {
    throw;
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
  }
  root->failed = true;
  if (App* app = App::CurrentOrNull()) app->log.Error("timed task ended by an exception: " + what);
}

std::coroutine_handle<> Task::Awaiter::await_suspend(Handle parent) {
  auto& c = child.promise();
  c.parent = parent;
  c.root = parent.promise().root;
  c.root->leaf = child;
  return child;
}

namespace detail {
void SetWait(Task::Handle h, TaskWait::Kind kind, double seconds, std::function<bool()> predicate) {
  auto& root = *h.promise().root;
  root.leaf = h;
  App& app = App::Current();
  TaskWait& w = root.wait;
  w.kind = kind;
  w.frame = app.time.frameCount;
  w.pass = app.tasks().pass();
  w.predicate = std::move(predicate);
  if (kind == TaskWait::Kind::Seconds)
    w.until = app.time.timeExact + seconds;
  else if (kind == TaskWait::Kind::RealSeconds)
    w.until = app.time.realtimeSinceStartup + seconds;
}
}  // namespace detail

}  // namespace engine
