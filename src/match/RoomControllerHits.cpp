// RoomController: the hit-direction indicator of the own screen. A hit lights the edge it came
// from (all four when the side is unknown) and reddens the screen; both fade out together.
#include "engine/App.hpp"
#include "engine/Math.hpp"
#include "match/RoomController.hpp"

void RoomController::DoHitDetector(int direction) {
  switch (direction) {
    case 1:
      hitTopFade = 1;
      break;
    case 2:
      hitBottomFade = 1;
      break;
    case 3:
      hitLeftFade = 1;
      break;
    case 4:
      hitRightFade = 1;
      break;
    default:
      hitTopFade = hitBottomFade = hitLeftFade = hitRightFade = 1;
      break;
  }
  redScreenFade = 1;
  if (!IsTaskRunning(kHitDetectorTask)) StartTask(kHitDetectorTask, FadeHitDetector());
}

engine::Task RoomController::FadeHitDetector() {
  doingHitDetector = true;
  while (redScreenFade > 0.01f) {
    const float t = app().time.deltaTime * 5;
    for (float* f : {&redScreenFade, &hitTopFade, &hitBottomFade, &hitLeftFade, &hitRightFade})
      *f = engine::Mathf::Lerp(*f, 0, t);
    co_await engine::NextFrame();
  }
  redScreenFade = hitTopFade = hitBottomFade = hitLeftFade = hitRightFade = 0;
  doingHitDetector = false;
}
