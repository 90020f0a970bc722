#pragma once
// BotCrew: bot clients beside a player's own App, in the same process and stepped in turn on the
// same thread: they connect, open a room (or join it when it is there) one after the other, and
// pick their sides; the player finds the room in the menu's list and joins it like any other.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/rooms/RoomClient.hpp"

namespace protocol::rooms {
class ClientLink;
}
namespace platform {
class BackendTransport;
}

namespace bots {

class BotClient;

struct BotCrewOptions {
  int bots = 7;
  std::string roomName = "RoomVOP-bots";
  std::string mode = "NORMAL";
  std::string map = "Depot";
  float roundSeconds = 240;  // the lobby's "NORMAL" round
  int maxPlayers = 16;
  uint64_t seed = 1;
  std::function<std::unique_ptr<protocol::rooms::ClientLink>()> roomLink;
  std::function<std::unique_ptr<platform::BackendTransport>()> backend;  // may give null
};

class BotCrew {
 public:
  explicit BotCrew(BotCrewOptions options);
  ~BotCrew();

  // One frame of every bot, then the next step of getting them into the room.
  void Step(float dt);
  int joined() const { return joined_; }
  const std::vector<std::unique_ptr<BotClient>>& clients() const { return clients_; }
  static platform::RoomOptions Options(const std::string& mode, const std::string& map, float roundSeconds,
                                       int maxPlayers);

 private:
  BotCrewOptions o_;
  std::vector<std::unique_ptr<BotClient>> clients_;
  int joined_ = 0;
  bool joining_ = false;
};

}  // namespace bots
