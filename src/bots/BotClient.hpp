#pragma once
// BotClient: one bot's App, a room player like any other client: its own room client and backend
// client, the game's scenes and templates, no window. It logs in to the backend, joins a room the
// way the lobby does (messages held while the map loads, then the lobby's map set-up) and puts a
// Bot and a MatchObserver into the map scene.
#include <functional>
#include <memory>
#include <string>

#include "bots/MatchRecord.hpp"
#include "platform/rooms/RoomClient.hpp"

namespace engine {
class App;
}
namespace protocol::rooms {
class ClientLink;
}
namespace platform {
class BackendTransport;
class RoomClient;
class BackendClient;
}  // namespace platform

namespace bots {

class Bot;

struct BotClientConfig {
  std::string name;  // nickname in the room and display name in the backend
  uint64_t seed = 1;
  std::unique_ptr<protocol::rooms::ClientLink> roomLink;
  std::unique_ptr<platform::BackendTransport> backend;  // null: no backend
  std::string customId;                                 // backend login id
  int expectedPlayers = 0;
  bool logToStderr = false;
};

class BotClient {
 public:
  explicit BotClient(BotClientConfig config);
  ~BotClient();
  BotClient(const BotClient&) = delete;
  BotClient& operator=(const BotClient&) = delete;

  engine::App& app() { return *app_; }
  platform::RoomClient& rooms() { return *rooms_; }
  platform::BackendClient* backend() { return backend_; }
  const std::string& name() const { return name_; }

  // One frame of the App.
  void Step(float dt);

  // Joins (or creates) the room; the map loads when the room service has let the bot in.
  bool Join(const std::string& roomName, const platform::RoomOptions& options);
  // In the room with the round controller set up and the bot placed.
  bool ready() const { return bot_ != nullptr; }
  Bot* bot() { return bot_; }
  bool loggedIn() const;
  const MatchRecord& record() const { return record_; }
  int ErrorLines() const;

 private:
  void PlaceBot();

  std::unique_ptr<engine::App> app_;
  std::string name_;
  platform::RoomClient* rooms_ = nullptr;
  platform::BackendClient* backend_ = nullptr;
  Bot* bot_ = nullptr;
  bool mapLoaded_ = false;
  bool loadRequested_ = false;
  MatchRecord record_;
};

}  // namespace bots
