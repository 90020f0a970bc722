#pragma once
// Tweens: a float moved from one value to another over a duration, on the App's scaled clock. A
// tween is a timed task of its owner component, so it ends with the component (and stops when the
// owner's object goes inactive); its step callback sees every frame's value, its completion
// callback runs once the target is reached.
#include <functional>
#include <string>

namespace engine {

class Component;

class Tween {
 public:
  using Step = std::function<void(float value)>;
  using Complete = std::function<void()>;

  // Starts a tween on `owner` and returns the name of its task (owner.StopTask(name) cancels it).
  // The first step runs one frame after the start; a duration of 0 or less reaches `to` at once.
  // Linear in time; the last step is exactly `to`.
  static std::string Float(Component& owner, float from, float to, float duration, Step onStep,
                           Complete onComplete = {});
};

}  // namespace engine
