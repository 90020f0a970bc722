#pragma once
// Text formats the game prints: "{0:00}", two decimals, and the shortest text of a float that
// reads back as the same float.
#include <string>

namespace engine {

// At least two digits: 5 -> "05", 123 -> "123", -5 -> "-05".
std::string TwoDigits(int value);
// Fixed two decimals: 3.14159 -> "3.14".
std::string TwoDecimals(double value);
// Shortest round-trip text of a float: 3.5f -> "3.5", 0.1f -> "0.1", 2.0f -> "2".
std::string ShortFloat(float value);

}  // namespace engine
