/*
 * Builds one windowless game client and walks it from connecting to playing. The constructor fills
 * an App with silent audio, room and backend services and the game's content, then starts the room
 * connection and the login. Join asks for the room; Step notices when the client is in it, loads
 * the map the room names and, once the loaded callback has set mapLoaded_, has PlaceBot add the
 * bot and its observer. The calls that touch the App's services enter an App::Scope first, because
 * several clients share one process.
 */
#include "bots/BotClient.hpp"

#include "bots/Bot.hpp"
#include "content/Game.hpp"
#include "content/TestMap.hpp"
#include "engine/App.hpp"
#include "engine/GameObject.hpp"
#include "engine/audio/AudioDevice.hpp"
#include "engine/gui/GuiService.hpp"
#include "engine/ui/CanvasService.hpp"
#include "platform/backend/BackendClient.hpp"
#include "platform/rooms/RoomCallbacks.hpp"
#include "platform/rooms/RoomClient.hpp"

namespace bots {

namespace {

// The game version string the lobby connects with.
constexpr const char* kGameVersion = "quorvel_v1.0";
// The lobby's screen: its long side is 1000 pixels, and the HUD is laid out for that.
constexpr int kScreenWidth = 1000, kScreenHeight = 562;

// Holds the room's messages from the moment of joining, as the lobby does while the map loads.
struct HoldOnJoin : engine::Component, platform::RoomCallbacks {
  void OnJoinedRoom() override {
    if (auto* rooms = app().GetService<platform::RoomClient>()) rooms->SetMessageQueueRunning(false);
  }
};

}  // namespace

BotClient::BotClient(BotClientConfig config) : name_(config.name) {
  engine::AppConfig c;
  c.name = config.name;
  c.seed = config.seed;
  c.logToStderr = config.logToStderr;
  c.persistentPrefs = false;
  app_ = std::make_unique<engine::App>(c);
  engine::App& app = *app_;
  engine::App::Scope scope(app);
  app.screen.SetResolution(kScreenWidth, kScreenHeight, false);
  app.AddService<engine::SilentAudioDevice>();
  // A null transport leaves backend_ null; the login below is then skipped and loggedIn() stays
  // false.
  if (config.backend) backend_ = &app.AddService<platform::BackendClient>(app, std::move(config.backend));
  rooms_ = &app.AddService<platform::RoomClient>(app, std::move(config.roomLink));
  engine::gui::GuiService::Install(app);
  engine::ui::CanvasService::Ensure(app);
  content::ClientSettings settings;
  settings.fullScreen = false;
  content::RegisterGame(app, settings);
  record_.expectedPlayers = config.expectedPlayers;
  // Scenes from build index 2 up count as maps; Step uses the same border to tell that no map is
  // active yet.
  app.scenes.AddLoadedCallback([this](int index) {
    if (index >= 2) mapLoaded_ = true;
  });
  // In place before Connect, so the callback that stops the message queue is there when the join
  // succeeds.
  app.CreateObject("BotLobby").AddComponent<HoldOnJoin>();
  // The lobby pads the name with a blank on each side.
  rooms_->SetNickname(" " + name_ + " ");
  rooms_->Connect(kGameVersion);
  if (backend_) {
    protocol::backend::LoginWithCustomIdRequest login;
    login.titleId = settings.titleId;
    login.createAccount = true;
    login.customId = config.customId;
    // The callbacks run after this constructor may have returned, so they capture copies of the
    // name and the pointer, not locals by reference.
    const std::string display = name_;
    platform::BackendClient* backend = backend_;
    backend_->LoginWithCustomId(
        login,
        [backend, display](const protocol::backend::LoginResult&) {
          protocol::backend::UpdateDisplayNameRequest r;
          r.displayName = display;
          backend->UpdateDisplayName(
              r, [](const protocol::backend::UpdateDisplayNameResult&) {},
              [](const protocol::backend::BackendError& e) {
                engine::LogError(platform::BackendClient::ErrorReport(e));
              });
        },
        [](const protocol::backend::BackendError& e) { engine::LogError(platform::BackendClient::ErrorReport(e)); });
  }
}

// The App makes itself current while it goes (and restores the one before).
BotClient::~BotClient() = default;

bool BotClient::loggedIn() const { return backend_ && backend_->loggedIn(); }

int BotClient::ErrorLines() const {
  int n = 0;
  for (const auto& l : app_->log.lines()) n += l.level == engine::LogLevel::Error ? 1 : 0;
  return n;
}

bool BotClient::Join(const std::string& roomName, const platform::RoomOptions& options) {
  engine::App::Scope scope(*app_);
  return rooms_->JoinOrCreateRoom(roomName, options);
}

void BotClient::Step(float dt) {
  engine::App::Scope scope(*app_);
  // Once loadRequested_ is set the map is not requested again, however many frames the load takes.
  if (rooms_->inRoom() && !mapLoaded_ && app_->scenes.activeScene().buildIndex() < 2 && !loadRequested_) {
    // The lobby loads the map the room names.
    const auto* room = rooms_->currentRoom();
    const auto map = platform::GetValue<std::string>(room->customProperties(), "MapName").value_or("");
    loadRequested_ = true;
    app_->scenes.LoadScene(map);
  }
  app_->Step(dt);
  // Checked after the App's step, so a map that finishes loading in this frame gets its bot in the
  // same frame.
  if (mapLoaded_ && !bot_) PlaceBot();
}

void BotClient::PlaceBot() {
  engine::App::Scope scope(*app_);
  if (!content::SetUpMap(*app_)) {
    app_->log.Error("bot: the map has no round controller set-up");
    // Stops Step from trying again each frame; ready() stays false, and whoever waits for it runs
    // into his time limit.
    mapLoaded_ = false;
    return;
  }
  engine::GameObject& o = app_->CreateObject("Bot");
  auto& observer = o.AddComponent<MatchObserver>();
  observer.record = &record_;
  bot_ = &o.AddComponent<Bot>();
  // The bot stays without a side until its owner sets preferredTeam and switches this on.
  bot_->chooseTeam = false;
}

}  // namespace bots
