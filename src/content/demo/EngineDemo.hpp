#pragma once
// The headless engine demo: a small scene with a spinning turret, a falling ball, a beacon
// blinking on a delayed call and a countdown task, run on the virtual clock; one line a frame.
#include <iosfwd>

namespace content::demo {

struct EngineDemoOptions {
  float seconds = 3.0f;
  int framesPerSecond = 30;
  unsigned long long seed = 1;
};

// Prints the run to `out`; returns the number of frames run.
int RunEngineDemo(std::ostream& out, const EngineDemoOptions& options = {});

}  // namespace content::demo
