/*
 * Runs a group of bot clients and brings them into one room. The constructor creates every client
 * with its own link, and Step advances them all, then moves the join queue along: one client at a
 * time connects, joins and gets its team before the next begins. joined_ is both the count of
 * finished clients and the index of the current one.
 */
#include "bots/BotCrew.hpp"

#include <algorithm>

#include "bots/Bot.hpp"
#include "bots/BotClient.hpp"
#include "match/Wire.hpp"
#include "match/modes/GameMode.hpp"
#include "platform/backend/BackendClient.hpp"
#include "platform/rooms/RoomValues.hpp"
#include "protocol/rooms/Link.hpp"

namespace bots {

platform::RoomOptions BotCrew::Options(const std::string& mode, const std::string& map, float roundSeconds,
                                       int maxPlayers) {
  platform::RoomOptions options;
  options.cleanupCacheOnLeave = true;
  options.visible = true;
  options.open = true;
  options.maxPlayers = maxPlayers;
  options.customProperties[wire::room::MapName] = platform::ToValue(map);
  options.customProperties[wire::room::GameMode] = platform::ToValue(mode);
  options.customProperties[wire::room::SpecMode] = platform::ToValue(std::string("CLOSE"));
  options.customProperties[wire::room::RoundDuration] = platform::ToValue(roundSeconds);
  options.lobbyProperties = {wire::room::MapName, wire::room::GameMode, wire::room::SpecMode,
                             wire::room::RoundDuration};
  // Modes that don't end at a kill limit get no such property, neither in the room nor in the
  // lobby list.
  if (modes::Find(mode).EndsAtKillLimit()) {
    options.customProperties[wire::room::KillLimit] = platform::ToValue(static_cast<int32_t>(10));
    options.lobbyProperties.push_back(wire::room::KillLimit);
  }
  return options;
}

BotCrew::BotCrew(BotCrewOptions options) : o_(std::move(options)) {
  for (int i = 0; i < o_.bots; ++i) {
    BotClientConfig c;
    c.name = "Bot" + std::to_string(i + 1);
    // Gives each bot its own repeatable seed: crew seed 7 makes 7001, 7002 and so on.
    c.seed = o_.seed * 1000 + static_cast<uint64_t>(i) + 1;
    c.expectedPlayers = o_.bots;
    c.customId = "bot-" + std::to_string(o_.seed) + "-" + std::to_string(i + 1);
    c.roomLink = o_.roomLink();
    if (o_.backend) c.backend = o_.backend();
    clients_.push_back(std::make_unique<BotClient>(std::move(c)));
  }
}

BotCrew::~BotCrew() = default;

void BotCrew::Step(float dt) {
  for (auto& c : clients_) c->Step(dt);
  if (joined_ >= static_cast<int>(clients_.size())) return;
  BotClient& next = *clients_[static_cast<size_t>(joined_)];
  if (!joining_) {
    if (!next.rooms().isConnected()) return;
    // A refused join leaves joining_ false, so the next Step tries again.
    joining_ = next.Join(o_.roomName, Options(o_.mode, o_.map, o_.roundSeconds, o_.maxPlayers));
    return;
  }
  if (!next.ready()) return;
  // Bots alternate between the teams by join order, starting with A; in free-for-all all get A.
  next.bot()->preferredTeam = modes::Find(o_.mode).freeForAll() || joined_ % 2 == 0 ? wire::Team::A : wire::Team::B;
  next.bot()->chooseTeam = true;
  ++joined_;
  joining_ = false;
}

}  // namespace bots
