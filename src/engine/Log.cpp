/*
 * Keeps lines in memory and echoes each to stderr and an optional file, all through Write. The
 * object owns its open file, which SetFile closes before opening another and the destructor closes
 * at the end.
 */
#include "engine/Log.hpp"

#include "engine/App.hpp"

namespace engine {

Log::~Log() {
  if (file_) std::fclose(file_);
}

void Log::Write(LogLevel level, std::string_view text) {
  // Makes room before the push, so the count never passes the limit: with a limit of 3 and 3 lines
  // held, Trim(2) drops one and the push restores 3.
  if (limit_ != 0) Trim(limit_ - 1);
  lines_.push_back({level, std::string(text)});
  const char* tag = level == LogLevel::Error ? "error" : "info";
  if (stderr_) {
    // The explicit length is needed because a string_view need not end in a null character.
    std::fprintf(stderr, "%s%s: %.*s\n", prefix_.c_str(), tag, static_cast<int>(text.size()), text.data());
  }
  if (file_) {
    std::fprintf(file_, "%s: %.*s\n", tag, static_cast<int>(text.size()), text.data());
    std::fflush(file_);
  }
}

void Log::Trim(size_t keep) {
  while (lines_.size() > keep) lines_.pop_front();
}

void Log::SetCaptureLimit(size_t limit) {
  limit_ = limit;
  if (limit_ != 0) Trim(limit_);
}

std::vector<std::string> Log::Texts() const {
  std::vector<std::string> out;
  out.reserve(lines_.size());
  for (const auto& l : lines_) out.push_back(l.text);
  return out;
}

std::vector<std::string> Log::Texts(LogLevel level) const {
  std::vector<std::string> out;
  for (const auto& l : lines_)
    if (l.level == level) out.push_back(l.text);
  return out;
}

bool Log::Contains(std::string_view text) const {
  for (const auto& l : lines_)
    if (l.text == text) return true;
  return false;
}

bool Log::SetFile(const std::string& path) {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  if (path.empty()) return true;
  file_ = std::fopen(path.c_str(), "a");
  return file_ != nullptr;
}

void LogInfo(std::string_view text) { App::Current().log.Info(text); }
void LogError(std::string_view text) { App::Current().log.Error(text); }

}  // namespace engine
