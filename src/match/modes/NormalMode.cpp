// "NORMAL": bomb rounds between team A (defence) and team B (attack). Twelve round wins end a
// match; the dead wait for the next round; the defence holds when the time runs out.
#include "match/modes/GameMode.hpp"

namespace modes {
namespace {

class Normal final : public GameMode {
 public:
  std::string_view name() const override { return wire::mode::NORMAL; }
  bool teams() const override { return true; }
  bool freeForAll() const override { return false; }
  bool bombRounds() const override { return true; }
  bool ClockRuns(bool bombTicking, bool decided) const override { return !bombTicking && !decided; }
  TimeUp OnTimeUp(int, int) const override {
    // The defence holds when the time runs out.
    return {TimeUp::Action::EndRound, wire::RoundStatus::TeamAWon, false};
  }
  const char* KillScoreKey(wire::Team killerTeam) const override { return TeamKillScoreKey(killerTeam); }
};

}  // namespace

const GameMode& NormalMode() {
  static const Normal mode;
  return mode;
}

}  // namespace modes
