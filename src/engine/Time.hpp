#pragma once
// The App's clocks. Read during a frame; inside FixedUpdate, deltaTime is the fixed step and
// fixedTime the fixed-step clock, while time stays the frame's time.
namespace engine {

struct Time {
  float time = 0;                // scaled seconds since start, at this frame
  float deltaTime = 0;           // scaled seconds of this frame (capped before scaling)
  float unscaledTime = 0;        // unscaled seconds since start (the sum of the capped deltas)
  float unscaledDeltaTime = 0;   // unscaled seconds of this frame, capped like deltaTime
  float fixedTime = 0;           // scaled seconds at the latest fixed step
  float fixedDeltaTime = 0.02f;  // the fixed step
  float timeScale = 1.0f;
  float maximumDeltaTime = 1.0f / 3.0f;
  double realtimeSinceStartup = 0;  // real seconds since start (virtual clock: the stepped total)
  double timeExact = 0;             // `time` without float rounding, for waits
  int frameCount = 0;               // frames begun so far
  bool inFixedTimeStep = false;
};

}  // namespace engine
