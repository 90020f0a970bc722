/*
 * Passes a component's calls on to its GameObject and to the App's task and invoke schedulers,
 * handing over the component itself so that names are looked up per component. Nearly all of it
 * reads owner_, which is null until GameObject::Attach sets it, so these calls must not be made
 * from a constructor.
 */
#include "engine/Component.hpp"

#include "engine/App.hpp"
#include "engine/InvokeScheduler.hpp"
#include "engine/TaskScheduler.hpp"

namespace engine {

Transform& Component::transform() const { return owner_->transform(); }
App& Component::app() const { return owner_->app(); }
const std::string& Component::name() const { return owner_->name(); }
const std::string& Component::tag() const { return owner_->tag(); }
bool Component::CompareTag(std::string_view tag) const { return owner_->CompareTag(tag); }

void Component::SetEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  // Before attachment only the flag is stored, as there is no App to tell yet.
  if (owner_ && !destroyed()) owner_->app().Refresh(*this);
}

void Component::StartTask(std::string name, Task task) { app().tasks().Start(*this, std::move(name), std::move(task)); }
void Component::StopTask(std::string_view name) { app().tasks().Stop(*this, name); }
void Component::RestartTask(std::string name, Task task) {
  // Stop has to come first: it needs the name that the next line moves away.
  app().tasks().Stop(*this, name);
  app().tasks().Start(*this, std::move(name), std::move(task));
}
void Component::StopAllTasks() { app().tasks().StopAll(*this); }
bool Component::IsTaskRunning(std::string_view name) const { return app().tasks().IsRunning(*this, name); }

void Component::Invoke(std::string name, float delay, std::function<void()> fn) {
  // The period of -1 marks a single call. InvokeRepeating raises negative periods to 0 so that
  // they are not taken for one.
  app().invokes().Add(*this, std::move(name), delay, -1.0f, std::move(fn));
}
void Component::InvokeRepeating(std::string name, float firstDelay, float period, std::function<void()> fn) {
  app().invokes().Add(*this, std::move(name), firstDelay, period < 0 ? 0 : period, std::move(fn));
}
void Component::CancelInvoke() { app().invokes().Cancel(*this); }
void Component::CancelInvoke(std::string_view name) { app().invokes().Cancel(*this, name); }
bool Component::IsInvoking() const { return app().invokes().IsInvoking(*this); }
bool Component::IsInvoking(std::string_view name) const { return app().invokes().IsInvoking(*this, name); }

}  // namespace engine
