#pragma once
// The round clock's arithmetic, shared by the round and the post-match pause.
#include <string>

struct RoundClock {
  // Seconds left: duration - R(elapsed * 10) / 10, R rounding halves to the even neighbour, so the
  // clock moves in tenths and every client shows the same tenth for the same elapsed time.
  static float TimeLeft(float duration, float elapsed);

  // "{0:00}:{1:00}" of the time left rounded up to whole seconds; also gives the two digits.
  static std::string Text(float timeLeft, float& minutes, float& seconds);
  static std::string Text(float timeLeft) {
    float m, s;
    return Text(timeLeft, m, s);
  }
};
