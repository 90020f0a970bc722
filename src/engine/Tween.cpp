/*
 * Runs each tween as a coroutine on its owner that adds up scaled frame time and reports the
 * interpolated value.
 */
#include "engine/Tween.hpp"

#include <algorithm>

#include "engine/App.hpp"
#include "engine/Component.hpp"
#include "engine/Task.hpp"

namespace engine {

namespace {

// Numbers the App's tweens so that several on one owner run side by side.
struct TweenCounter {
  unsigned long long next = 0;
};

Task Run(App* app, float from, float to, float duration, Tween::Step onStep, Tween::Complete onComplete) {
  float elapsed = 0;
  while (duration > 0 && elapsed < duration) {
    co_await NextFrame();
    elapsed += app->time.deltaTime;
    // Capped so that an overshoot ends on the target: with duration 1 and frames of 0.4, t runs
    // 0.4, 0.8, then 1 rather than 1.2.
    const float t = std::min(1.0f, elapsed / duration);
    if (onStep) onStep(t >= 1.0f ? to : from + (to - from) * t);
  }
  // The loop is skipped for such a duration, so the single step is made here.
  if (duration <= 0 && onStep) onStep(to);
  if (onComplete) onComplete();
}

}  // namespace

std::string Tween::Float(Component& owner, float from, float to, float duration, Step onStep, Complete onComplete) {
  App& app = owner.app();
  std::string name = "Tween#" + std::to_string(app.Global<TweenCounter>().next++);
  owner.StartTask(name, Run(&app, from, to, duration, std::move(onStep), std::move(onComplete)));
  return name;
}

}  // namespace engine
