#include "engine/TaskScheduler.hpp"

#include <algorithm>

#include "engine/App.hpp"

namespace engine {

namespace {
// Clock comparisons forgive the rounding of float frame deltas summed in double.
constexpr double kClockSlack = 1e-6;
}  // namespace

TaskScheduler::~TaskScheduler() { Clear(); }

void TaskScheduler::Clear() {
  // Destroying a frame may run destructors that stop other tasks; move them out first.
  auto entries = std::move(entries_);
  entries_.clear();
  entries.clear();
}

void TaskScheduler::Start(Component& owner, std::string name, Task task) {
  if (!task.valid()) return;
  if (!owner.gameObject().activeInHierarchy()) {
    app_.log.Error("task \"" + name + "\" could not start: object \"" + owner.gameObject().name() + "\" is inactive");
    return;
  }
  entries_.push_back(Entry{owner.life(), &owner, std::move(name), std::move(task)});
  Resume(entries_.size() - 1);
}

void TaskScheduler::Stop(const Component& owner, std::string_view name) {
  for (auto& e : entries_) {
    if (!e.stopped && e.ownerRaw == &owner && e.name == name) {
      e.stopped = true;
      needsSweep_ = true;
    }
  }
  if (running_ == 0) Sweep();
}

void TaskScheduler::StopAll(const Component& owner) {
  for (auto& e : entries_) {
    if (!e.stopped && e.ownerRaw == &owner) {
      e.stopped = true;
      needsSweep_ = true;
    }
  }
  if (running_ == 0) Sweep();
}

bool TaskScheduler::IsRunning(const Component& owner, std::string_view name) const {
  for (const auto& e : entries_)
    if (!e.stopped && e.ownerRaw == &owner && e.name == name && !e.task.done()) return true;
  return false;
}

size_t TaskScheduler::runningCount() const {
  return static_cast<size_t>(
      std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.stopped && !e.task.done(); }));
}

void TaskScheduler::Resume(size_t i) {
  Entry& e = entries_[i];
  auto& root = e.task.handle().promise();
  std::coroutine_handle<> leaf = root.leaf ? root.leaf : std::coroutine_handle<>(e.task.handle());
  root.wait.kind = TaskWait::Kind::None;
  root.wait.predicate = nullptr;
  ++running_;
  leaf.resume();
  --running_;
  // `e` may have moved if the task started others; index again.
  Entry& after = entries_[i];
  if (after.task.done()) {
    after.stopped = true;
    needsSweep_ = true;
  }
  if (running_ == 0 && needsSweep_) Sweep();
}

bool TaskScheduler::Due(const TaskWait& w, bool endOfFrame) const {
  using K = TaskWait::Kind;
  if (endOfFrame) return w.kind == K::EndOfFrame && w.pass < pass_;
  const Time& t = app_.time;
  switch (w.kind) {
    case K::NextFrame:
      return t.frameCount > w.frame;
    case K::Seconds:
      return t.frameCount > w.frame && t.timeExact + kClockSlack >= w.until;
    case K::RealSeconds:
      return t.frameCount > w.frame && t.realtimeSinceStartup + kClockSlack >= w.until;
    case K::Until:
      return t.frameCount > w.frame && (!w.predicate || w.predicate());
    default:
      return false;
  }
}

void TaskScheduler::RunDue() {
  ++pass_;
  // Counted as running for the whole pass: a sweep now would shift the entries under the loop
  // (the next task would miss this frame) and could free a condition while it is being checked.
  ++running_;
  size_t n = entries_.size();
  for (size_t i = 0; i < n && i < entries_.size(); ++i) {
    Entry& e = entries_[i];
    if (e.stopped) continue;
    if (!e.owner->object) {
      e.stopped = true;
      needsSweep_ = true;
      continue;
    }
    // A condition may stop its own task.
    if (Due(e.task.handle().promise().wait, false) && !entries_[i].stopped) Resume(i);
  }
  --running_;
  if (needsSweep_ && running_ == 0) Sweep();
}

void TaskScheduler::RunEndOfFrame() {
  ++pass_;
  ++running_;  // no sweep under the loop (see RunDue)
  size_t n = entries_.size();
  for (size_t i = 0; i < n && i < entries_.size(); ++i) {
    Entry& e = entries_[i];
    if (e.stopped || !e.owner->object) continue;
    if (Due(e.task.handle().promise().wait, true)) Resume(i);
  }
  --running_;
  if (needsSweep_ && running_ == 0) Sweep();
}

void TaskScheduler::Sweep() {
  needsSweep_ = false;
  // Move the stopped tasks out before destroying them: a frame's destructors may stop others.
  std::vector<Entry> dead;
  auto mid = std::stable_partition(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.stopped; });
  if (mid == entries_.end()) return;
  dead.assign(std::make_move_iterator(mid), std::make_move_iterator(entries_.end()));
  entries_.erase(mid, entries_.end());
  ++running_;
  dead.clear();
  --running_;
}

}  // namespace engine
