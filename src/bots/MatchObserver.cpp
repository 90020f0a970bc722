/*
 * Turns what one client hears from its room into a MatchRecord. Each frame and each property
 * change first sweeps new kill lines out of the round controller; the property callbacks then
 * decide when the record starts and when a result is added. Nothing is recorded until the expected
 * players all have a team, and in bomb modes not until the next round begins.
 */
#include "bots/MatchRecord.hpp"
#include "engine/App.hpp"
#include "match/GameSettings.hpp"
#include "match/RoomController.hpp"
#include "match/Wire.hpp"
#include "match/modes/GameMode.hpp"
#include "platform/rooms/RoomClient.hpp"
#include "platform/rooms/RoomValues.hpp"

namespace bots {

namespace {

// Looks in the current App, so each client's observer finds its own room connection although many
// share the process.
platform::RoomClient* Rooms() { return engine::App::Current().GetService<platform::RoomClient>(); }

}  // namespace

bool MatchObserver::EveryoneInATeam() const {
  platform::RoomClient* rooms = Rooms();
  if (!rooms || !record) return false;
  int inTeam = 0;
  for (const auto& p : rooms->players()) {
    if (wire::InTeam(wire::TeamOf(*p))) ++inTeam;
  }
  return inTeam >= record->expectedPlayers;
}

void MatchObserver::SweepKillFeed() {
  RoomController* rc = GameSettings::Get().rc.get();
  if (!rc || !record) return;
  // Takes the newest lines from the end of the list: with 12 counted, 9 seen and 5 in the list,
  // entries 2 to 4 are new. Lines already dropped from a shorter list are lost. The seen count
  // moves on before the record starts too, so earlier kills never enter it.
  const long long fresh = rc->killFeedCount - seenKillLines_;
  seenKillLines_ = rc->killFeedCount;
  if (!record->started || fresh <= 0) return;
  const auto& list = rc->actionWeaponsReports;
  const size_t n = std::min(list.size(), static_cast<size_t>(fresh));
  for (size_t i = list.size() - n; i < list.size(); ++i)
    record->kills.push_back({list[i].leftText, list[i].middleText, list[i].rightText,
                             static_cast<int>(record->rounds.size()),
                             engine::App::Current().time.realtimeSinceStartup - record->startedAt});
}

void MatchObserver::Update() { SweepKillFeed(); }

void MatchObserver::OnPlayerPropertiesChanged(const platform::RoomPlayer&, const platform::Table& changed) {
  // Sweeping before `started` can change keeps kills from before the start out of the record.
  SweepKillFeed();
  if (platform::HasKey(changed, wire::player::Team)) everyoneIn_ = EveryoneInATeam();
  // Respawning modes start counting at once; bomb rounds at the next round start (below).
  RoomController* rc = GameSettings::Get().rc.get();
  if (record && !record->started && everyoneIn_ && rc && !rc->mode().bombRounds()) {
    record->started = true;
    record->startedAt = engine::App::Current().time.realtimeSinceStartup;
  }
}

void MatchObserver::OnRoomPropertiesChanged(const platform::Table& changed) {
  // Must come before a result is added, since a kill is stamped with the number of results so far.
  SweepKillFeed();
  platform::RoomClient* rooms = Rooms();
  if (!record || !rooms || !rooms->currentRoom() || !platform::HasKey(changed, wire::room::GameStatus)) return;
  const platform::Table& room = rooms->currentRoom()->customProperties();
  const wire::RoundStatus status = wire::StatusOf(room);
  const bool normal =
      modes::Find(platform::GetValue<std::string>(room, wire::room::GameMode).value_or("")).bombRounds();
  const int roundWinsA = wire::ReadInt(room, wire::room::TeamANormalScore, 0);
  const int roundWinsB = wire::ReadInt(room, wire::room::TeamBNormalScore, 0);
  if (!record->started) {
    // Only the change into Playing starts the record, so a round already under way is left out;
    // its wins become the baseline.
    if (status == wire::RoundStatus::Playing && lastStatus_ != wire::RoundStatus::Playing && normal && everyoneIn_) {
      record->started = true;
      record->startedAt = engine::App::Current().time.realtimeSinceStartup;
      record->roundWinsBeforeA = roundWinsA;
      record->roundWinsBeforeB = roundWinsB;
    }
    lastStatus_ = status;
    return;
  }
  // The match restarts at 12 round wins and the room counts from 0 again.
  if (roundWinsA < record->roundWinsBeforeA || roundWinsB < record->roundWinsBeforeB)
    record->roundWinsBeforeA = record->roundWinsBeforeB = 0;
  // A draw in a bomb round adds no result.
  const bool decided = wire::IsTeamWin(status) || (status == wire::RoundStatus::DrawOrFfaWinner && !normal);
  // Later changes that repeat the same status must not add the result twice.
  if (decided && status != lastStatus_) {
    RoundResult r;
    r.status = status;
    // With a baseline of 1 and 5 wins in the room, the record shows 4.
    r.teamA = normal ? roundWinsA - record->roundWinsBeforeA : wire::ReadInt(room, wire::room::TeamAScore, 0);
    r.teamB = normal ? roundWinsB - record->roundWinsBeforeB : wire::ReadInt(room, wire::room::TeamBScore, 0);
    // The name stays empty when no winner is set or that player is no longer in the room.
    if (auto w = platform::GetValue<platform::PlayerRef>(room, wire::room::WinningPlayer))
      if (auto p = rooms->GetPlayer(w->actor)) r.winner = p->nickname();
    record->rounds.push_back(r);
  }
  lastStatus_ = status;
}

}  // namespace bots
