/*
 * Formats numbers as text through the fmt library.
 */
#include "engine/Format.hpp"

#include <fmt/format.h>

#include <cstdlib>

namespace engine {

std::string TwoDigits(int value) {
  // Widened before negating, because the lowest int has no positive counterpart.
  if (value < 0) return fmt::format("-{:02}", -static_cast<long long>(value));
  return fmt::format("{:02}", value);
}

std::string TwoDecimals(double value) { return fmt::format("{:.2f}", value); }

std::string ShortFloat(float value) { return fmt::format("{}", value); }

}  // namespace engine
