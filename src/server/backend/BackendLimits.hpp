#pragma once
// Values the game leaves to the backend, each chosen once. The title config may override the ones in
// BackendConfig::Limits; the rest are rules of the service.
#include <cstddef>
#include <cstdint>

namespace server::backend {

// Display names: 3 to 25 characters (Unicode code points) after trimming blanks at both ends; unique
// per title ignoring ASCII case.
inline constexpr std::size_t kDisplayNameMinChars = 3;
inline constexpr std::size_t kDisplayNameMaxChars = 25;

// Longest daily-gift interval title data may set (hours; a century); beyond it, or not a number, the
// default interval holds.
inline constexpr double kMaxGiftIntervalHours = 24.0 * 366 * 100;

// Longest custom id, sign-in code, item id or statistic name taken in (bytes).
inline constexpr std::size_t kMaxIdBytes = 256;
inline constexpr std::size_t kMaxCodeBytes = 2048;
inline constexpr std::size_t kMaxReceiptBytes = 4096;
// Most statistics one update may carry.
inline constexpr std::size_t kMaxStatisticsPerUpdate = 16;
// HTTP layer: bodies above this are cut off before they are read at all; the core's own limit
// (Limits::maxBodyBytes) answers smaller oversized bodies with the error shape.
inline constexpr std::size_t kHttpHardBodyCap = 1 << 20;
// HTTP worker threads: each kept-alive connection holds one while it is open, so this bounds the
// clients served at once (more wait for a free one).
inline constexpr std::size_t kHttpWorkerThreads = 128;
inline constexpr int kHttpListenBacklog = 1024;
// PostgreSQL connections per backend process.
inline constexpr int kPostgresPoolSize = 8;

}  // namespace server::backend
