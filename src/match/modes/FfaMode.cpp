// "FFA": everybody against everybody (all players stand in team A's list); the top killer wins
// when the time runs out or on reaching the room's kill limit.
#include "match/modes/GameMode.hpp"

namespace modes {
namespace {

class Ffa final : public GameMode {
 public:
  std::string_view name() const override { return wire::mode::FFA; }
  bool teams() const override { return false; }
  bool freeForAll() const override { return true; }
  bool bombRounds() const override { return false; }
  bool ClockRuns(bool, bool) const override { return true; }
  TimeUp OnTimeUp(int, int) const override {
    return {TimeUp::Action::EndMatch, wire::RoundStatus::DrawOrFfaWinner, true};
  }
  const char* KillScoreKey(wire::Team) const override { return nullptr; }
};

}  // namespace

const GameMode& FfaMode() {
  static const Ffa mode;
  return mode;
}

}  // namespace modes
