/*
 * Limits error lines by sender and in total within an interval, which starts at the first report
 * rather than on a fixed grid. Report ends an overdue interval through Tick before it counts the
 * new line, so that line belongs to the next one.
 */
#include "platform/rooms/MismatchLog.hpp"

#include <algorithm>
#include <vector>

#include "engine/Log.hpp"

namespace platform {

void MismatchLog::Report(double now, int32_t sender, const std::string& line) {
  Tick(now);
  if (start_ < 0) start_ = now;
  Sender& s = senders_[sender];
  // Ten lines from one sender give 3 written and 7 counted, or fewer written once all senders
  // together have used up the 20.
  if (s.lines < kLinesPerSender && lines_ < kLinesPerInterval) {
    ++s.lines;
    ++lines_;
    log_.Error(line);
    return;
  }
  ++s.counted;
}

void MismatchLog::Tick(double now) {
  if (start_ < 0 || now - start_ < interval_) return;
  std::vector<std::pair<uint64_t, int32_t>> counted;
  uint64_t total = 0;
  for (const auto& [actor, s] : senders_)
    if (s.counted > 0) {
      counted.emplace_back(s.counted, actor);
      total += s.counted;
    }
  if (total > 0) {
    // Highest count first; equal counts go by lower actor number, which keeps the order fixed.
    std::sort(counted.begin(), counted.end(), [](const auto& a, const auto& b) {
      return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    std::string text = "room service: in the last " + std::to_string(int(now - start_ + 0.5)) + " s, " +
                       std::to_string(total) + " more calls or stream records this client could not take (";
    for (size_t i = 0; i < counted.size() && i < kSendersNamed; ++i)
      text +=
          (i ? ", player " : "player ") + std::to_string(counted[i].second) + ": " + std::to_string(counted[i].first);
    if (counted.size() > kSendersNamed)
      text += ", and " + std::to_string(counted.size() - kSendersNamed) + " other players";
    log_.Error(text + ")");
  }
  senders_.clear();
  lines_ = 0;
  // Back to -1, so Tick does nothing until the next report.
  start_ = -1;
}

}  // namespace platform
