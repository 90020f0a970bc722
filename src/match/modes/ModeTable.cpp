// The table of game modes: every mode the lobby offers, found by its "GameMode" name.
#include <array>

#include "match/modes/GameMode.hpp"

namespace modes {

// One line a mode (each defined in its own file).
const GameMode& NormalMode();
const GameMode& TdmMode();
const GameMode& FfaMode();

namespace {

// An unknown mode: nothing is a team, nothing runs, nothing is decided.
class NoMode final : public GameMode {
 public:
  std::string_view name() const override { return ""; }
  bool teams() const override { return false; }
  bool freeForAll() const override { return false; }
  bool bombRounds() const override { return false; }
  bool ClockRuns(bool, bool) const override { return false; }
  TimeUp OnTimeUp(int, int) const override { return {}; }
  const char* KillScoreKey(wire::Team) const override { return nullptr; }
};

}  // namespace

const GameMode& Find(std::string_view name) {
  static const NoMode none;
  const std::array<const GameMode*, 3> table{&NormalMode(), &TdmMode(), &FfaMode()};
  for (const GameMode* mode : table)
    if (mode->name() == name) return *mode;
  return none;
}

}  // namespace modes
