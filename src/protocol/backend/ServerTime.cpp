/*
 * Splits a count of microseconds since 1970 into a UTC day and the time within it, which the two
 * public functions turn into ISO text or a month number.
 */
#include "protocol/backend/ServerTime.hpp"

#include <chrono>
#include <cstdio>

namespace protocol::backend {

namespace {
std::chrono::year_month_day DayOf(std::int64_t unixMicros, std::int64_t& microsOfDay) {
  using namespace std::chrono;
  const sys_time<microseconds> t{microseconds{unixMicros}};
  // floor rounds toward the past, so -1 falls on 1969-12-31 with 86399999999 microseconds of day,
  // not on a negative time.
  const auto day = floor<days>(t);
  microsOfDay = (t - day).count();
  return year_month_day{day};
}
}  // namespace

std::string FormatIsoTime(std::int64_t unixMicros) {
  std::int64_t us = 0;
  const auto ymd = DayOf(unixMicros, us);
  char text[96];
  // Milliseconds are cut, not rounded: 1999 microseconds print as .001.
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02lld:%02lld:%02lld.%03lldZ", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<long long>(us / 3600000000LL), static_cast<long long>(us / 60000000LL % 60),
                static_cast<long long>(us / 1000000LL % 60), static_cast<long long>(us / 1000 % 1000));
  return text;
}

std::int64_t UtcMonthOf(std::int64_t unixMicros) {
  std::int64_t us = 0;
  const auto ymd = DayOf(unixMicros, us);
  // January 1970 gives 1970 * 100 + 1 = 197001, so later months compare as larger numbers.
  return static_cast<int>(ymd.year()) * 100 + static_cast<unsigned>(ymd.month());
}

}  // namespace protocol::backend
