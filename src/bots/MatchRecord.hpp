#pragma once
// MatchRecord: what one client of a bot match saw, in the order the room told it: the round (or
// match) results and the kill feed from the moment every expected player had a team. Every client
// hears the room's changes and remote calls in one order, so equal records mean a consistent match.
#include <string>
#include <vector>

#include "engine/Component.hpp"
#include "match/Wire.hpp"
#include "platform/rooms/RoomCallbacks.hpp"

namespace bots {

struct RoundResult {
  wire::RoundStatus status = wire::RoundStatus::Playing;  // the room's "GameStatus" that decided it
  // Round wins of this record ("NORMAL") or the match's team kills ("TDM") as the result came.
  int teamA = 0, teamB = 0;
  std::string winner;  // the "FFA" winner's name
  bool operator==(const RoundResult&) const = default;
};

struct KillLine {
  std::string killer, weapon, victim;
  int round = 0;  // results already decided when the line came
  double at = 0;  // seconds on the client's clock since the record started
  bool operator==(const KillLine& o) const {
    return killer == o.killer && weapon == o.weapon && victim == o.victim && round == o.round;
  }
};

struct MatchRecord {
  int expectedPlayers = 0;
  bool started = false;
  double startedAt = 0;
  // The room's round wins when the record began: the round under way while the last players waited
  // for their first spawn was won by the two who had spawned, before the match this record follows.
  int roundWinsBeforeA = 0, roundWinsBeforeB = 0;
  std::vector<RoundResult> rounds;
  std::vector<KillLine> kills;
};

// Sits in the map scene beside the round controller and fills a record owned by the runner.
class MatchObserver : public engine::Component, public platform::RoomCallbacks {
 public:
  MatchRecord* record = nullptr;

  void Update() override;
  void OnRoomPropertiesChanged(const platform::Table& changed) override;
  void OnPlayerPropertiesChanged(const platform::RoomPlayer& player, const platform::Table& changed) override;

 private:
  void SweepKillFeed();
  bool EveryoneInATeam() const;

  long long seenKillLines_ = 0;
  wire::RoundStatus lastStatus_ = wire::RoundStatus::Playing;
  bool everyoneIn_ = false;
};

}  // namespace bots
