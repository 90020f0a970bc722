/*
 * Filters messages by level and hands those that qualify to a replaceable sink. Level names
 * convert from text for settings and back to text for the default stderr sink. Escaping client
 * text is a separate step: Write passes its line on unchanged, so a caller escapes such text
 * before building the line.
 */
#include "server/rooms/ServerLog.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace server::rooms {

std::optional<LogLevel> ParseLogLevel(std::string_view text) {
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

std::string EscapeClientText(std::string_view text, size_t maxBytes) {
  // Backing up over continuation bytes keeps the cut from splitting a character: the two bytes C3
  // A9 with maxBytes 1 keep 0 bytes and give "...(2 bytes)".
  size_t keep = std::min(text.size(), maxBytes);
  while (keep > 0 && keep < text.size() && (uint8_t(text[keep]) & 0xc0) == 0x80) --keep;
  std::string out;
  out.reserve(keep + 16);
  char hex[8];
  for (size_t i = 0; i < keep; ++i) {
    const auto c = uint8_t(text[i]);
    const bool c1 = c == 0xc2 && i + 1 < keep && uint8_t(text[i + 1]) >= 0x80 && uint8_t(text[i + 1]) <= 0x9f;
    if (c < 0x20 || c == 0x7f || c == '\\') {
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else if (c1) {
      std::snprintf(hex, sizeof hex, "\\u%04x", unsigned(uint8_t(text[i + 1])));
      out += hex;
      ++i;
    } else {
      out += char(c);
    }
  }
  if (keep < text.size()) out += "...(" + std::to_string(text.size()) + " bytes)";
  return out;
}

ServerLog::ServerLog()
    : level_(LogLevel::Info), sink_([](LogLevel level, const std::string& line) {
        std::fprintf(stderr, "[%s] %s\n", LogLevelName(level), line.c_str());
      }) {}

ServerLog::ServerLog(LogLevel level, Sink sink) : level_(level), sink_(std::move(sink)) {}

void ServerLog::Write(LogLevel level, const std::string& line) const {
  // An empty std::function would throw when called, so a log without a sink drops its lines.
  if (Enabled(level) && sink_) sink_(level, line);
}

}  // namespace server::rooms
