#pragma once
// Time forms the backend speaks: unix microseconds inside, ticks of 100 ns since 0001-01-01 UTC and
// ISO 8601 text on the wire.
#include <cstdint>
#include <string>

namespace protocol::backend {

inline constexpr std::int64_t kTicksAtUnixEpoch = 621355968000000000LL;

inline std::int64_t UnixMicrosToTicks(std::int64_t micros) { return kTicksAtUnixEpoch + micros * 10; }
inline std::int64_t TicksToUnixMicros(std::int64_t ticks) { return (ticks - kTicksAtUnixEpoch) / 10; }

// "2026-12-22T21:07:40.123Z"
std::string FormatIsoTime(std::int64_t unixMicros);
// yyyymm of the UTC calendar month holding the moment.
std::int64_t UtcMonthOf(std::int64_t unixMicros);

}  // namespace protocol::backend
