/*
 * Turns elapsed time into time left, in tenths, and that into clock text; nothing is kept between
 * calls.
 */
#include "match/RoundClock.hpp"

#include <cmath>

#include "engine/Format.hpp"
#include "engine/Math.hpp"

// With 300 and 12.34 the result is 287.7.
float RoundClock::TimeLeft(float duration, float elapsed) {
  return duration - engine::Mathf::Round(elapsed * 10.0f) / 10.0f;
}

std::string RoundClock::Text(float timeLeft, float& minutes, float& seconds) {
  int s = engine::Mathf::CeilToInt(timeLeft);
  int sec = s % 60;
  // Whole hours drop out: 3725 seconds give "02:05".
  int min = s / 60 - (s / 3600) * 60;
  seconds = static_cast<float>(sec);
  minutes = static_cast<float>(min);
  return engine::TwoDigits(min) + ":" + engine::TwoDigits(sec);
}
