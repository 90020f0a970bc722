// ConnectMenu: set-up, selectors, player name, per-frame step and the room-service callbacks. The
// room list, joining and the map set-up are in ConnectMenuRooms.cpp; the GUI in ConnectMenuGui.cpp.
#include "lobby/ConnectMenu.hpp"

#include <algorithm>

#include "account/Authentication.hpp"
#include "account/Bridge.hpp"
#include "engine/App.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/InputField.hpp"
#include "engine/ui/Text.hpp"
#include "hud/OptionsSettings.hpp"
#include "launcher/xmlReader.hpp"
#include "match/GameSettings.hpp"
#include "match/modes/GameMode.hpp"
#include "platform/backend/BackendClient.hpp"
#include "platform/rooms/RoomClient.hpp"

namespace pb = protocol::backend;

// Null when the app has no room service registered; callers test the pointer before using it.
platform::RoomClient* ConnectMenu::Rooms() const { return app().GetService<platform::RoomClient>(); }

// Gives the label for number n in the current language, or an empty string when the object has no
// xmlReader, so GUI code can call it without a check.
std::string ConnectMenu::L(int n) const { return xml ? xml->Label(n) : std::string(); }

void ConnectMenu::Click() {
  if (thisAudioSource && ClickSong) thisAudioSource->PlayOneShot(ClickSong);
}

// Scales the longer side to 1000 and the shorter one in proportion, truncated to a whole pixel:
// 1920 x 1080 gives 1000 * 1080 / 1920 = 562, so 1000 x 562. The product is taken in long long so
// that a large size can't overflow int, and std::max keeps the divisor at 1 or more.
engine::Vector2 ConnectMenu::LobbyResolution(int w, int h) {
  if (w == h) return {static_cast<float>(kLobbyLongSide), static_cast<float>(kLobbyLongSide)};
  if (w > h)
    return {static_cast<float>(kLobbyLongSide),
            static_cast<float>(static_cast<long long>(kLobbyLongSide) * h / std::max(w, 1))};
  return {static_cast<float>(static_cast<long long>(kLobbyLongSide) * w / std::max(h, 1)),
          static_cast<float>(kLobbyLongSide)};
}

void ConnectMenu::Start() {
  engine::App& a = app();
  // 1.
  xml = GetComponent<xmlReader>();
  thisAudioSource = GetComponent<engine::AudioSource>();
  if (MainThemeOnly) {
    MainThemeOnly->clip = MainThemeSong;
    MainThemeOnly->loop = true;
    MainThemeOnly->Play();
  }
  // 2.
  engine::DontDestroyOnLoad(&gameObject());
  // 3.
  currentWindow = CurrentWindow::None;
  a.prefs.SetInt(languagesPrefsName, 0);
  // 4.
  os = GetComponent<OptionsSettings>();
  if (os) AttachOptions(*os);
  // 5.
  if (!GameSettings::Get().errorText.empty()) loadingMap = true;
  // 6.
  if (platform::RoomClient* rooms = Rooms()) {
    rooms->SetPreferredRegion(selectedRegion);
    rooms->SetBackgroundTimeout(45);
  }
  // 7.
  roomName = "RoomVOP" + std::to_string(a.random.Range(11111, 99999));
  playerName = "VOP" + std::to_string(a.random.Range(11111, 99999));
  // 8.
  if (a.prefs.HasKey(playerNamePrefsName) && a.prefs.HasKey(languagesPrefsName) && a.prefs.HasKey(fromPrefsName)) {
    playerName = a.prefs.GetString(playerNamePrefsName);
    if (xml) xml->currentLanguage = a.prefs.GetInt(languagesPrefsName);
    // This value is taken as stored, without a range check; the load of selectedFrom further down
    // replaces it with a checked one.
    selectedFrom = a.prefs.GetInt(fromPrefsName);
  } else {
    tmpPlayerName = playerName;
    selectedLanguages = xml ? xml->currentLanguage : 0;
  }
  // 9.
  if (a.prefs.HasKey(playerNamePrefsName)) playerName = a.prefs.GetString(playerNamePrefsName);
  // 10.
  a.prefs.SetInt(startMoneyPrefsName, startMoney);
  // 11.
  auto load = [&a](const std::string& key, int size, int fallback) {
    if (!a.prefs.HasKey(key)) return fallback;
    const int v = a.prefs.GetInt(key);
    return v >= 0 && v <= size - 1 ? v : fallback;
  };
  selectedPlayerLimit =
      load(playerLimitPrefsName, static_cast<int>(playerLimits.size()), static_cast<int>(playerLimits.size()) / 2);
  selectedGameMode = load(gameModePrefsName, static_cast<int>(gameModes.size()), 0);
  selectedSpecRoom = load(specRoomPrefsName, static_cast<int>(specRoom.size()), 0);
  selectedLanguages = load(languagesPrefsName, static_cast<int>(languagesName.size()), 0);
  selectedFrom = load(fromPrefsName, static_cast<int>(fromName.size()), 0);
  selectedMap = load(selectedMapPrefsName, static_cast<int>(availableMaps.size()), 0);
  // 12.
  const engine::Vector2 size = LobbyResolution(a.screen.width(), a.screen.height());
  a.screen.SetResolution(static_cast<int>(size.x), static_cast<int>(size.y), fullScreen);
  a.screen.SetTargetFrameRate(60);
  // 13.
  ChangeFFALimit(0);
  ChangePrivate(0);
  ChangePlayerLimit(0);
  ChangeGameMode(0);
  ChangeMap(0);
  ChangeRoomName(roomName);
  ChangeLanguage(0);
  ChangeCountry(0);
  std::string displayName;
  if (auto* auth = Quorvel::Bridge::Get().authentication.get())
    if (auth->loginResult && auth->loginResult->infoResultPayload.playerProfile)
      displayName = auth->loginResult->infoResultPayload.playerProfile->displayName;
  ChangeName(displayName);
}

// Shared by the selectors. The index and the preference change together and only when the new
// index is in the table; a step past either end leaves both alone, with no wrap-around. An empty
// table fails even for a step of 0, because 0 > -1. Room options click before the check, so they
// sound at the ends too; the others click only after a successful step. An empty key means the
// choice isn't stored.
bool ConnectMenu::Step(int& index, int direction, int size, const std::string& key, bool roomOption,
                       const char* outOfBounds) {
  if (roomOption) Click();
  const int next = index + direction;
  if (next < 0 || next > size - 1) {
    app().log.Error(outOfBounds);
    return false;
  }
  index = next;
  if (!key.empty()) app().prefs.SetInt(key, index);
  if (!roomOption) Click();
  return true;
}

namespace {
constexpr const char* kOutOfBounds = "Selected element out of bounds";
constexpr const char* kOutOfBoundsShort = "Out of bounds.";
template <class T>
int Size(const T& t) {
  return static_cast<int>(std::size(t));
}
}  // namespace

void ConnectMenu::ChangePlayerLimit(int d) {
  if (!Step(selectedPlayerLimit, d, Size(playerLimits), playerLimitPrefsName, true, kOutOfBounds)) return;
  // Indexing is in range here because Step returned true; the other selectors rely on the same
  // rule.
  if (labelPlayerLimit) labelPlayerLimit->text = std::to_string(playerLimits[static_cast<size_t>(selectedPlayerLimit)]);
}

void ConnectMenu::AttachOptions(OptionsSettings& options) {
  // The callbacks are kept by the options object, so they hold a Ref and test it on each call
  // instead of keeping a raw pointer to this menu.
  const engine::Ref<ConnectMenu> menu(this);
  options.lobbyLabels = [menu]() -> const xmlReader* { return menu ? menu->xml : nullptr; };
  options.onLobbyClose = [menu] {
    if (menu) menu->currentWindow = CurrentWindow::Main;
  };
}

void ConnectMenu::ChangeGameMode(int d) {
  if (!Step(selectedGameMode, d, Size(gameModes), gameModePrefsName, true, kOutOfBounds)) return;
  const std::string& mode = gameModes[static_cast<size_t>(selectedGameMode)];
  if (labelMode) labelMode->text = mode;
  // The children are switched rather than the object itself, so the kill limit controls show just
  // for modes that end at a kill limit.
  if (gameObjectFFALimit)
    for (engine::Transform* child : gameObjectFFALimit->transform().children())
      child->gameObject().SetActive(modes::Find(mode).EndsAtKillLimit());
}

void ConnectMenu::ChangeMap(int d) {
  if (!Step(selectedMap, d, Size(availableMaps), selectedMapPrefsName, true, kOutOfBounds)) return;
  const AvailableMaps& map = availableMaps[static_cast<size_t>(selectedMap)];
  if (labelMap) labelMap->text = map.mapName;
  if (imageMapPreview) imageMapPreview->sprite = map.ToSprite();
}

void ConnectMenu::ChangePrivate(int d) {
  if (!Step(selectedSpecRoom, d, Size(specRoom), specRoomPrefsName, true, kOutOfBounds)) return;
  if (labelPrivate) labelPrivate->text = specRoom[static_cast<size_t>(selectedSpecRoom)];
}

void ConnectMenu::ChangeFFALimit(int d) {
  // The empty key keeps the kill limit out of the preferences; it starts from the member's
  // default, index 1, which is 50 kills.
  if (!Step(selectedKillLimit, d, Size(killLimits), {}, true, kOutOfBounds)) return;
  if (labelFFALimit) labelFFALimit->text = std::to_string(killLimits[static_cast<size_t>(selectedKillLimit)]);
}

void ConnectMenu::ChangeLanguage(int d) {
  if (!Step(selectedLanguages, d, Size(languagesName), languagesPrefsName, false, kOutOfBoundsShort)) return;
  if (labelLanguage) labelLanguage->text = languagesName[static_cast<size_t>(selectedLanguages)];
}

void ConnectMenu::ChangeCountry(int d) {
  if (!Step(selectedFrom, d, Size(fromName), fromPrefsName, false, kOutOfBoundsShort)) return;
  if (labelCountry) labelCountry->text = fromName[static_cast<size_t>(selectedFrom)];
}

void ConnectMenu::ChangeRoomName(const std::string& name) {
  if (name.empty()) return;
  roomName = name;
  if (inputServerName) inputServerName->SetText(name);
}

namespace {
// Strips white space from both ends and keeps it inside: for "  Ann " b is 2 and the last kept
// position is 4, so 3 characters are copied. Text made up of white space alone returns early,
// which also means the second search below must find something.
std::string Trim(const std::string& s) {
  const char* ws = " \t\r\n\v\f";
  const size_t b = s.find_first_not_of(ws);
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(ws) - b + 1);
}
}  // namespace

// The trimmed name takes effect locally at once, and the backend is told afterwards. Without a
// backend the method ends with the local change, and a backend error is logged without undoing it.
void ConnectMenu::ChangeName(const std::string& name) {
  engine::App& a = app();
  const std::string trimmed = Trim(name);
  a.prefs.SetString(playerNamePrefsName, trimmed);
  if (inputName) inputName->SetText(trimmed);
  playerName = trimmed;
  a.log.Info("New Name is " + trimmed);
  platform::BackendClient* backend = a.GetService<platform::BackendClient>();
  if (!backend) return;
  engine::Ref<ConnectMenu> self(this);
  backend->UpdateDisplayName(
      pb::UpdateDisplayNameRequest{trimmed},
      [self, trimmed, &a](const pb::UpdateDisplayNameResult& r) {
        // The cached login profile is updated before the check on self, because it belongs to the
        // account and not to this menu, which may be gone when the reply arrives.
        if (auto* auth = Quorvel::Bridge::Get().authentication.get())
          if (auth->loginResult && auth->loginResult->infoResultPayload.playerProfile)
            auth->loginResult->infoResultPayload.playerProfile->displayName = r.displayName;
        if (!self) return;
        a.prefs.SetString(self->playerNamePrefsName, r.displayName);
        self->playerName = trimmed;
      },
      [&a](const pb::BackendError& e) { a.log.Error(platform::BackendClient::ErrorReport(e)); });
}

void ConnectMenu::Update() {
  if (os) os->SetEnabled(currentWindow == CurrentWindow::Options);
  // The language is read back from the preferences on each frame, so ChangeLanguage just has to
  // store its index for the labels to follow.
  if (xml) xml->currentLanguage = app().prefs.GetInt(languagesPrefsName);
}

// Common end of the failure callbacks. Stopping the tasks keeps a running refresh or join from
// connecting again behind the error message.
void ConnectMenu::Failed(const std::string& text) {
  GameSettings::Get().errorText = text;
  StopAllTasks();
  // The overlay is where an error shows; a refresh that failed would otherwise say nothing.
  loadingMap = true;
}

void ConnectMenu::OnJoinedRoom() {
  app().log.Info(L(45));
  platform::RoomClient* rooms = Rooms();
  if (!rooms || !rooms->currentRoom()) return;
  // The queue is stopped before the load begins, so room messages aren't handled while the scenes
  // are being exchanged.
  rooms->SetMessageQueueRunning(false);
  // The map comes from the room and not from this player's own request, because JoinOrCreateRoom
  // may have entered a room that already existed with another map. Its value is used directly as
  // the scene name.
  const auto map = rooms->currentRoom()->Get<std::string>("MapName");
  app().scenes.LoadScene(map.value_or(std::string()));
}

void ConnectMenu::OnCreateRoomFailed(platform::JoinFailure, const std::string&) { Failed(L(46)); }
void ConnectMenu::OnJoinRoomFailed(platform::JoinFailure, const std::string&) { Failed(L(46)); }
void ConnectMenu::OnFailedToConnect(const std::string&) { Failed(L(47)); }
