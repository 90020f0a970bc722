#pragma once
// One game mode's rules behind one small interface. The round controller, the player, the
// weapons, the HUD and the bots ask the mode at a few named moments instead of comparing mode
// names. One file a mode (NormalMode.cpp, TdmMode.cpp, FfaMode.cpp); ModeTable.cpp lists them.
//
// Adding a mode: a new file beside these that defines its GameMode and a function returning it,
// and one row in ModeTable.cpp.
#include <string_view>

#include "match/Wire.hpp"

namespace modes {

// What the room master does when a mode's clock runs out.
struct TimeUp {
  enum class Action {
    None,      // the clock means nothing here
    EndMatch,  // write `status` now ("TDM", "FFA"); `topPlayerWins` names the first of team A's list
    EndRound,  // decide the round for `status` after the round-end delay ("NORMAL")
  };
  Action action = Action::None;
  wire::RoundStatus status = wire::RoundStatus::Playing;
  bool topPlayerWins = false;
};

class GameMode {
 public:
  virtual ~GameMode() = default;

  // The "GameMode" room value ("" for the stand-in of an unknown or not yet known mode).
  virtual std::string_view name() const = 0;

  // ---- who plays with whom ----
  // Two sides, A and B, on the board, the radar and the HUD's score pair ("NORMAL", "TDM").
  virtual bool teams() const = 0;
  // Everybody against everybody: one list, teammates' damage and name tags count ("FFA").
  virtual bool freeForAll() const = 0;
  // Bomb rounds: a carrier, plant and defuse, round wins; the dead wait for the next round
  // ("NORMAL"). The other modes are one timed match followed by a pause.
  virtual bool bombRounds() const = 0;

  // ---- the room master's decisions ----
  // The round clock runs ("NORMAL" stops it while a bomb ticks or once the round is decided).
  virtual bool ClockRuns(bool bombTicking, bool decided) const = 0;
  // The clock ran out; `teamAScore` / `teamBScore` are the room's team kills.
  virtual TimeUp OnTimeUp(int teamAScore, int teamBScore) const = 0;
  // The top killer reaching the room's "KillLimit" ends the match ("FFA").
  virtual bool EndsAtKillLimit() const { return freeForAll(); }

  // ---- score keys ----
  // The room key a kill by a player of `killerTeam` adds one to; nullptr for none.
  virtual const char* KillScoreKey(wire::Team killerTeam) const = 0;

 protected:
  // The team modes' score keys: a kill counts for the killer's side.
  static const char* TeamKillScoreKey(wire::Team killerTeam) {
    return killerTeam == wire::Team::A   ? wire::room::TeamAScore
           : killerTeam == wire::Team::B ? wire::room::TeamBScore
                                         : nullptr;
  }
};

// The mode named `name`; an unknown name (or "" before the room's value is read) gets a stand-in
// that answers no to everything and decides nothing.
const GameMode& Find(std::string_view name);

}  // namespace modes
