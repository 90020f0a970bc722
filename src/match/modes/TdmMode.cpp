// "TDM": one timed match of team A against team B; more team kills win when the time runs out,
// equal kills are a draw.
#include "match/modes/GameMode.hpp"

namespace modes {
namespace {

class Tdm final : public GameMode {
 public:
  std::string_view name() const override { return wire::mode::TDM; }
  bool teams() const override { return true; }
  bool freeForAll() const override { return false; }
  bool bombRounds() const override { return false; }
  bool ClockRuns(bool, bool) const override { return true; }
  TimeUp OnTimeUp(int teamAScore, int teamBScore) const override {
    const wire::RoundStatus status = teamAScore < teamBScore   ? wire::RoundStatus::TeamBWon
                                     : teamAScore > teamBScore ? wire::RoundStatus::TeamAWon
                                                               : wire::RoundStatus::DrawOrFfaWinner;
    return {TimeUp::Action::EndMatch, status, false};
  }
  const char* KillScoreKey(wire::Team killerTeam) const override { return TeamKillScoreKey(killerTeam); }
};

}  // namespace

const GameMode& TdmMode() {
  static const Tdm mode;
  return mode;
}

}  // namespace modes
