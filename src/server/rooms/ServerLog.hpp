#pragma once
// Log of the room service: levelled lines to a sink (stderr by default, a capture in tests).
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "server/rooms/ClientText.hpp"  // EscapeClientText, for every log line with client text

namespace server::rooms {

enum class LogLevel : int { Debug = 0, Info = 1, Warn = 2, Error = 3 };

std::optional<LogLevel> ParseLogLevel(std::string_view text);

const char* LogLevelName(LogLevel level);

class ServerLog {
 public:
  using Sink = std::function<void(LogLevel, const std::string&)>;

  ServerLog();  // stderr, level Info
  ServerLog(LogLevel level, Sink sink);

  bool Enabled(LogLevel level) const { return level >= level_; }
  void Write(LogLevel level, const std::string& line) const;
  void Debug(const std::string& line) const { Write(LogLevel::Debug, line); }
  void Info(const std::string& line) const { Write(LogLevel::Info, line); }
  void Warn(const std::string& line) const { Write(LogLevel::Warn, line); }
  void Error(const std::string& line) const { Write(LogLevel::Error, line); }

  void SetLevel(LogLevel level) { level_ = level; }
  LogLevel Level() const { return level_; }

 private:
  LogLevel level_;
  Sink sink_;
};

}  // namespace server::rooms
