#pragma once
// Values the game leaves to the backend, each chosen once. The title config may override the ones in
// BackendConfig::Limits; the rest are rules of the service.
#include <cstddef>
#include <cstdint>

namespace server::backend {

// Display names: 3 to 25 characters (Unicode code points) after trimming white space at both ends;
// unique per title on their normalised form (DisplayName).
inline constexpr std::size_t kDisplayNameMinChars = 3;
inline constexpr std::size_t kDisplayNameMaxChars = 25;
// Combining marks in a row after composition (NFC): enough for the stacked accents of Vietnamese or
// the vowel signs of Indic scripts; a longer run only draws over the lines around it.
inline constexpr std::size_t kDisplayNameMaxMarksInRow = 3;

// Longest daily-gift interval title data may set (hours; a century); beyond it, or not a number, the
// default interval holds.
inline constexpr double kMaxGiftIntervalHours = 24.0 * 366 * 100;

// Longest custom id, sign-in code, item id or statistic name taken in (bytes).
inline constexpr std::size_t kMaxIdBytes = 256;
inline constexpr std::size_t kMaxCodeBytes = 2048;
inline constexpr std::size_t kMaxReceiptBytes = 4096;
// Most statistics one update may carry.
inline constexpr std::size_t kMaxStatisticsPerUpdate = 16;
// Largest balance, price, grant and statistic value (2^53 - 1): every JSON reader holds it exactly,
// and the sum of two never leaves a 64-bit integer, so a check after the addition is sound.
inline constexpr std::int64_t kMaxAmount = (std::int64_t{1} << 53) - 1;
// Ceilings of the config's own limits, so that no setting can ask for more than the service holds.
inline constexpr std::int64_t kMaxSessionsPerPlayer = 100;
inline constexpr std::int64_t kMaxBodyBytesCeiling = 16 << 20;
inline constexpr std::int64_t kMaxHeaderBytesCeiling = 1 << 20;
inline constexpr std::int64_t kMaxHeaderCountCeiling = 10000;
inline constexpr std::int64_t kMaxTimeoutSeconds = 3600;
inline constexpr std::int64_t kMaxConnectionsCeiling = 1000000;
inline constexpr std::int64_t kMaxHttpThreads = 1024;
// Sessions of one player dropped per login at most (a player with more from before the cap loses
// the rest at later logins).
inline constexpr std::int64_t kSessionTrimBatch = 1000;
inline constexpr int kHttpListenBacklog = 1024;
// HTTP threads when the config leaves them to the service: one per core on PostgreSQL; on SQLite,
// whose one connection serves every call in turn, more threads only queue for it (measured: two
// threads cost 90-125 us of CPU a call at 8 clients where 15 threads cost 175-200 us).
inline constexpr std::size_t kSqliteHttpThreads = 2;
// PostgreSQL connections per backend process.
inline constexpr int kPostgresPoolSize = 8;

}  // namespace server::backend
