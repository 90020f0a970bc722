// ConnectMenu: the room list refresh, the canvas room list, quick play, join by name, room
// creation, the join-or-create task and the map set-up after the map scene has loaded.
#include <algorithm>

#include "account/Report.hpp"
#include "ads/ReklamScript.hpp"
#include "engine/App.hpp"
#include "engine/ui/Button.hpp"
#include "launcher/xmlReader.hpp"
#include "lobby/ConnectMenu.hpp"
#include "lobby/MapSetUp.hpp"
#include "lobby/RoomParams.hpp"
#include "match/GameSettings.hpp"
#include "match/Wire.hpp"
#include "match/modes/GameMode.hpp"
#include "platform/rooms/RoomClient.hpp"
#include "platform/rooms/RoomValues.hpp"

using platform::ConnectionState;

namespace {

// A property the entry doesn't supply reads as an empty string, so callers needn't handle a
// missing value.
std::string Text(const platform::RoomListEntry& room, const char* key) {
  if (auto s = room.Get<std::string>(key)) return *s;
  return {};
}

// "OPEN" means that the private option is on, so such a room is the hidden kind and "CLOSE" is an
// ordinary listed one. An entry without the property counts as not private.
bool IsPrivate(const platform::RoomListEntry& room) { return Text(room, wire::room::SpecMode) == "OPEN"; }

// True while a connection attempt or a disconnect is under way, so the polling loops don't call
// Connect again on each frame. Connected is included because the loops ask while isConnected() is
// still false, and then waiting is enough.
bool Busy(ConnectionState s) {
  return s == ConnectionState::Initialising || s == ConnectionState::Connecting ||
         s == ConnectionState::Disconnecting || s == ConnectionState::Connected;
}

}  // namespace

// The callback is taken by value, so it lives in the task's own frame across the waits. Both loops
// check once per frame and have no time limit of their own; they end when the state changes or
// when the task is stopped from outside, as Failed and CancelEverything do.
engine::Task ConnectMenu::RefreshRooms(std::function<void()> onRefreshed) {
  refreshingRooms = true;
  selectedRoom = -1;
  platform::RoomClient* rooms = Rooms();
  if (!rooms) co_return;
  while (rooms->isConnected()) {
    // Disconnect is requested once and not repeated while the connection is already closing.
    if (rooms->connectionState() != ConnectionState::Disconnecting) rooms->Disconnect();
    co_await engine::NextFrame();
  }
  while (!rooms->isConnected()) {
    if (!Busy(rooms->connectionState())) rooms->Connect(networkVersion);
    co_await engine::NextFrame();
  }
  // The room list arrives some time after the connection is made, so reading it straight away
  // could give an empty list.
  co_await engine::Seconds(kRefreshWait);
  currentPing = rooms->ping();
  availableRooms = rooms->roomList();
  app().log.Info(std::to_string(availableRooms.size()) + " available rooms");
  totalPlayers = rooms->countOfPlayersOnline();
  totalRooms = static_cast<int>(availableRooms.size());
  refreshingRooms = false;
  // Runs last, so the callback sees the new list, ping and totals together.
  if (onRefreshed) onRefreshed();
}

void ConnectMenu::StartRefresh(std::function<void()> onRefreshed) {
  StartTask(kRefreshTask, RefreshRooms(std::move(onRefreshed)));
}

void ConnectMenu::RefreshList() {
  createRoom = false;
  StopAllTasks();
  StartRefresh([this] { ListAvailableRooms(serverListParent); });
  if (thisAudioSource) Click();
}

void ConnectMenu::ListAvailableRooms(engine::Transform* parent) {
  // The choice belongs to the list being replaced; clearing it makes ConnectByList do nothing
  // until a row is pressed again.
  chosenRoom.reset();
  if (!parent) return;
  const auto children = parent->children();
  // Starts at 1 because the first child of the list isn't a room row and has to stay. The
  // listeners are removed before the row is destroyed.
  for (size_t i = 1; i < children.size(); ++i) {
    engine::GameObject& row = children[i]->gameObject();
    if (auto* p = row.GetComponent<RoomParams>())
      if (p->button) p->button->onClick.RemoveAllListeners();
    engine::Destroy(&row);
  }
  // Sorts a copy with the fullest rooms first, so availableRooms keeps the service's order, which
  // SearchRoomFinder walks. Equal counts keep their order: 2, 5, 2 becomes 5 followed by the two
  // 2s as they came.
  std::vector<platform::RoomListEntry> ordered = availableRooms;
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const auto& a, const auto& b) { return a.playerCount > b.playerCount; });
  engine::Ref<ConnectMenu> self(this);
  for (const platform::RoomListEntry& room : ordered) {
    if (IsPrivate(room)) continue;
    engine::GameObject* row = app().templates.Instantiate(prefabAvailableRoom, {}, {}, parent);
    RoomParams* params = row ? row->GetComponent<RoomParams>() : nullptr;
    if (!params) continue;
    if (params->button)
      params->button->onClick.AddListener([self, room] {
        if (self) self->OnPressedRoom(room);
      });
    params->UpdateParams(room.name, Text(room, wire::room::GameMode),
                         std::to_string(room.playerCount) + " / " + std::to_string(room.maxPlayers),
                         Text(room, wire::room::MapName), std::to_string(currentPing));
  }
  if (labelServerListHeader) {
    platform::RoomClient* rooms = Rooms();
    const std::string region = rooms ? rooms->region() : selectedRegion;
    // totalRooms counts private rooms too, so the header can show a higher number than there are
    // rows.
    labelServerListHeader->text = " " + L(31) + " - " + std::to_string(totalPlayers) + " " + L(29) + " - " +
                                  std::to_string(totalRooms) + " " + L(32) + " " + region;
  }
}

void ConnectMenu::OnPressedRoom(const platform::RoomListEntry& room) { chosenRoom = room; }

// Carries over the listed room's properties, because joining goes through JoinOrCreateRoom: if the
// room has closed since the list was read, one with the same settings is created. A missing kill
// limit becomes -1, the value for none.
ConnectMenu::JoinRequest ConnectMenu::ListedRequest(const platform::RoomListEntry& room) {
  JoinRequest r;
  r.newRoomName = room.name;
  r.newMapName = Text(room, wire::room::MapName);
  r.newMaxPlayers = room.maxPlayers;
  r.newGameMode = Text(room, wire::room::GameMode);
  r.newSpecMode = Text(room, wire::room::SpecMode);
  r.roundDuration = room.Get<float>(wire::room::RoundDuration).value_or(0.0f);
  r.newKillLimit = room.Get<int32_t>(wire::room::KillLimit).value_or(-1);
  return r;
}

ConnectMenu::JoinRequest ConnectMenu::CreateRequest() const {
  JoinRequest r;
  r.newRoomName = roomName;
  r.newMapName = InBound(availableMaps, selectedMap) ? availableMaps[static_cast<size_t>(selectedMap)].mapName : "";
  r.newMaxPlayers = playerLimits[static_cast<size_t>(selectedPlayerLimit)];
  r.newGameMode = gameModes[static_cast<size_t>(selectedGameMode)];
  r.newSpecMode = specRoom[static_cast<size_t>(selectedSpecRoom)];
  // roundDurations runs parallel to gameModes and shares its index: NORMAL gets 240, TDM 600 and
  // FFA 900. A new mode needs an entry in both tables.
  r.roundDuration = roundDurations[static_cast<size_t>(selectedGameMode)];
  r.newKillLimit =
      modes::Find(r.newGameMode).EndsAtKillLimit() ? killLimits[static_cast<size_t>(selectedKillLimit)] : -1;
  return r;
}

platform::RoomOptions ConnectMenu::Options(const JoinRequest& request) {
  platform::RoomOptions o;
  o.cleanupCacheOnLeave = true;
  o.visible = true;
  o.open = true;
  o.maxPlayers = request.newMaxPlayers;
  o.customProperties[wire::room::MapName] = platform::ToValue(request.newMapName);
  o.customProperties[wire::room::GameMode] = platform::ToValue(request.newGameMode);
  o.customProperties[wire::room::SpecMode] = platform::ToValue(request.newSpecMode);
  o.customProperties[wire::room::RoundDuration] = platform::ToValue(request.roundDuration);
  // Names the properties that the room list carries. ListedRequest reads these same keys back from
  // the list entries, so a key it needs has to be named here as well as set above.
  o.lobbyProperties = {wire::room::MapName, wire::room::GameMode, wire::room::SpecMode, wire::room::RoundDuration};
  // A request without a limit holds -1, and the property is then left out; ListedRequest turns its
  // absence back into -1. The cast to int32_t matches the type it is read with.
  if (request.newKillLimit > 0) {
    o.customProperties[wire::room::KillLimit] = platform::ToValue(static_cast<int32_t>(request.newKillLimit));
    o.lobbyProperties.push_back(wire::room::KillLimit);
  }
  return o;
}

void ConnectMenu::StartJoin(const JoinRequest& request) { StartTask(kJoinTask, JoinCreateRoom(request)); }

void ConnectMenu::ConnectByList() {
  Click();
  if (!chosenRoom) return;
  Click();
  StartJoin(ListedRequest(*chosenRoom));
}

void ConnectMenu::ConnectByName(const std::string& name) {
  if (name.empty()) return;
  app().log.Info(name);
  // Has to be set before RefreshThen, because RoomNameCConnect reads it when the delay is over.
  tmpRoomName = name;
  Click();
  RefreshThen(CurrentWindow::RoomNameCheck, kRoomNameCConnect, &ConnectMenu::RoomNameCConnect);
  Click();
}

// Stops older tasks first, so that no earlier refresh or join works on the same connection. The
// next step runs by the clock, not on the refresh finishing: of the 3.0 seconds, 0.75 go to the
// wait for the list, which leaves about 2.25 for reconnecting. The empty callback means the canvas
// rows aren't rebuilt.
void ConnectMenu::RefreshThen(CurrentWindow window, const char* invokeName, void (ConnectMenu::*next)()) {
  currentWindow = window;
  StopAllTasks();
  StartRefresh({});
  engine::Ref<ConnectMenu> self(this);
  Invoke(invokeName, kSearchDelay, [self, next] {
    if (self) (self.get()->*next)();
  });
}

void ConnectMenu::OnCreate() {
  Click();
  StartJoin(CreateRequest());
}

void ConnectMenu::OnPressedInformation() {
  std::string message;
  for (int n = 50; n <= 57; ++n) message += L(n) + "\n";
  app().log.Info(message);
  Quorvel::Report::Run("Information", message, "Okay", Quorvel::Report::IconSprite::NONE, nullptr, 1, false);
}

// Quick play: joins the first room in the service's order that has a free place and isn't private,
// so 9 of 10 players qualifies and 10 of 10 doesn't. Label 22 is for an empty list, label 25 for a
// list with no suitable room.
void ConnectMenu::SearchRoomFinder() {
  if (availableRooms.empty()) {
    RoomWhatis = L(22);
    currentWindow = CurrentWindow::SearchNo;
    return;
  }
  for (const platform::RoomListEntry& room : availableRooms) {
    if (room.playerCount >= room.maxPlayers || IsPrivate(room)) continue;
    StartJoin(ListedRequest(room));
    return;
  }
  RoomWhatis = L(25);
  currentWindow = CurrentWindow::SearchNo;
}

void ConnectMenu::RoomNameCConnect() {
  if (availableRooms.empty()) {
    RoomNameWhatis = L(22);
    currentWindow = CurrentWindow::FindingRoomName;
    return;
  }
  // The first room with exactly this name decides the outcome, full or not. Private rooms aren't
  // skipped here, so a player who knows the name can get into one that the list and quick play
  // leave out.
  for (const platform::RoomListEntry& room : availableRooms) {
    if (room.name != tmpRoomName) continue;
    if (room.playerCount < room.maxPlayers) {
      StartJoin(ListedRequest(room));
    } else {
      RoomNameWhatis = L(23);
      currentWindow = CurrentWindow::FindingRoomName;
    }
    return;
  }
  RoomNameWhatis = L(24);
  currentWindow = CurrentWindow::FindingRoomName;
}

// The request is taken by value because the task outlives the StartJoin call that supplied it. The
// result isn't known when the task ends; it comes through OnJoinedRoom or one of the failure
// callbacks.
engine::Task ConnectMenu::JoinCreateRoom(JoinRequest request) {
  loadingMap = true;
  app().log.Info(L(43));
  platform::RoomClient* rooms = Rooms();
  if (!rooms) {
    GameSettings::Get().errorText = L(44);
    co_return;
  }
  while (!rooms->isConnected()) {
    if (!Busy(rooms->connectionState())) rooms->Connect(networkVersion);
    co_await engine::NextFrame();
  }
  co_await engine::Seconds(kJoinWait);
  // Puts a space on either side, so "Ann" becomes " Ann ". The padded form is stored under its own
  // key, and the name the menu shows and edits stays without spaces.
  const std::string padded = " " + playerName + " ";
  rooms->SetNickname(padded);
  app().prefs.SetString(playerNameJoinPrefsName, padded);
  // Checked again because the connection may have dropped during the half second wait; the overlay
  // then shows the error.
  if (rooms->isConnected()) {
    rooms->JoinOrCreateRoom(request.newRoomName, Options(request));
    co_return;
  }
  GameSettings::Get().errorText = L(44);
  co_await engine::NextFrame();
}

void ConnectMenu::OnSceneLoaded(int buildIndex) {
  // Scenes 0 and 1 aren't maps, so loading them must neither set anything up nor destroy the menu.
  if (buildIndex < 2) return;
  lobby::SetUpMap(app(), roomControllerPrefab, GrenadeSpotPrefab);
  // The banner is the menu's: over a match its strip would lie on the HUD's buttons. Leaving the
  // room shows it again, after an interstitial.
  Quorvel::ReklamScript::BannerGizle();
  Quorvel::ReklamScript::InsterstitialGoster();
  // Comes last because the map set-up above uses this object's template names. It is also what
  // removes the menu, since the object was kept from being destroyed by scene loads.
  engine::Destroy(&gameObject());
}
