#pragma once
// Lines about what room members sent that this client could not take (a remote call no method
// takes, a number that is not finite, a stream record its reader does not fit): a few in full per
// sender and interval, the rest counted, and one summary line when the interval ends, so that a
// hostile member cannot make every client of its room write a line per message.
#include <cstdint>
#include <map>
#include <string>

namespace engine {
class Log;
}

namespace platform {

class MismatchLog {
 public:
  static constexpr uint32_t kLinesPerSender = 3;     // lines in full per sender and interval
  static constexpr uint32_t kLinesPerInterval = 20;  // lines in full from all senders together
  static constexpr size_t kSendersNamed = 8;         // senders a summary names, the most first

  MismatchLog(engine::Log& log, double intervalSeconds) : log_(log), interval_(intervalSeconds) {}

  // `sender`: the actor the server stamped the message with.
  void Report(double now, int32_t sender, const std::string& line);
  // Ends the interval once it is due and writes what was counted.
  void Tick(double now);
  void SetInterval(double seconds) { interval_ = seconds; }

 private:
  struct Sender {
    uint32_t lines = 0;
    uint64_t counted = 0;
  };
  engine::Log& log_;
  double interval_;
  double start_ = -1;  // of the current interval (-1: none yet)
  uint32_t lines_ = 0;
  std::map<int32_t, Sender> senders_;
};

}  // namespace platform
