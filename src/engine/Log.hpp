#pragma once
// The App's log: information and error lines, captured in order (tests read them word for word)
// and echoed to stderr and, in the client, to a file. The capture keeps the latest
// kDefaultCaptureLimit lines unless told otherwise, so a long-running App does not grow without
// bound; the echo and the file get every line.
#include <cstddef>
#include <cstdio>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Error };

struct LogLine {
  LogLevel level;
  std::string text;
};

class Log {
 public:
  static constexpr size_t kDefaultCaptureLimit = 10000;

  Log() = default;
  ~Log();
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  void Info(std::string_view text) { Write(LogLevel::Info, text); }
  void Error(std::string_view text) { Write(LogLevel::Error, text); }
  void Write(LogLevel level, std::string_view text);

  const std::deque<LogLine>& lines() const { return lines_; }
  // Texts of the captured lines, optionally of one level only.
  std::vector<std::string> Texts() const;
  std::vector<std::string> Texts(LogLevel level) const;
  bool Contains(std::string_view text) const;
  void Clear() { lines_.clear(); }

  // Prefix on the echoed lines (not on the captured texts), e.g. the App's name.
  void SetEchoPrefix(std::string prefix) { prefix_ = std::move(prefix); }
  void SetEchoToStderr(bool on) { stderr_ = on; }
  // Appends every line to this file as well; an empty path stops it. False when it cannot open.
  bool SetFile(const std::string& path);
  // Lines kept for reading back; past this count the oldest go, one for each new line (0 keeps
  // all). Lowering it drops the oldest at once.
  void SetCaptureLimit(size_t limit);
  size_t captureLimit() const { return limit_; }

 private:
  void Trim(size_t keep);

  std::deque<LogLine> lines_;
  std::string prefix_;
  bool stderr_ = true;
  size_t limit_ = kDefaultCaptureLimit;
  std::FILE* file_ = nullptr;
};

// The current App's log.
void LogInfo(std::string_view text);
void LogError(std::string_view text);

}  // namespace engine
