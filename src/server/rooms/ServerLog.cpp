/*
 * Filters log lines by level and hands those that pass to a sink, and converts levels to and from
 * their lower-case names. The default sink prefixes each line with its level's name on stderr.
 */
#include "server/rooms/ServerLog.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace server::rooms {

std::optional<LogLevel> ParseLogLevel(std::string_view text) {
  // The match is exact and case-sensitive, so "WARN" or an empty text gives nullopt and the caller
  // picks the fallback.
  if (text == "debug") return LogLevel::Debug;
  if (text == "info") return LogLevel::Info;
  if (text == "warn") return LogLevel::Warn;
  if (text == "error") return LogLevel::Error;
  return std::nullopt;
}

const char* LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug:
      return "debug";
    case LogLevel::Info:
      return "info";
    case LogLevel::Warn:
      return "warn";
    case LogLevel::Error:
      return "error";
  }
  return "?";
}

ServerLog::ServerLog()
    : level_(LogLevel::Info), sink_([](LogLevel level, const std::string& line) {
        std::fprintf(stderr, "[%s] %s\n", LogLevelName(level), line.c_str());
      }) {}

ServerLog::ServerLog(LogLevel level, Sink sink) : level_(level), sink_(std::move(sink)) {}

void ServerLog::Write(LogLevel level, const std::string& line) const {
  // An empty std::function throws when called, so a log built without a sink drops its lines here.
  if (Enabled(level) && sink_) sink_(level, line);
}

}  // namespace server::rooms
