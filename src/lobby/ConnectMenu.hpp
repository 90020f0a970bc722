#pragma once
// The lobby of the menu scene: the player's identity and stored lobby choices, the canvas selectors,
// the room list (every refresh drops the connection and makes a new one), quick play, join by name,
// room creation, the join-or-create task, the small immediate-mode dialogs and the loading overlay.
// Once a room is joined its object survives the map scene's load, sets the map up and removes
// itself.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.hpp"
#include "engine/Math.hpp"
#include "engine/Object.hpp"
#include "engine/Task.hpp"
#include "engine/gui/GUIStyle.hpp"
#include "lobby/AvailableMaps.hpp"
#include "platform/rooms/Room.hpp"
#include "platform/rooms/RoomCallbacks.hpp"

namespace engine {
class AudioSource;
struct AudioClip;
class Transform;
namespace ui {
class Text;
class Image;
class InputField;
}  // namespace ui
}  // namespace engine
namespace platform {
class RoomClient;
}
class OptionsSettings;
class xmlReader;
class RoomController;

class ConnectMenu : public engine::Component, public platform::RoomCallbacks {
 public:
  enum class CurrentWindow {
    Main = 0,
    PlayNow = 1,
    PlayNowMaybe = 2,
    Options = 3,
    Profile = 4,
    Credits = 5,
    PlayAfter = 6,
    SearchNo = 7,
    SearchNow = 8,
    RoomNameW = 9,
    RoomNameCheck = 10,
    FindingRoomName = 11,
    Information = 12,
    None = 13,
  };

  // The arguments of JoinCreateRoom.
  struct JoinRequest {
    std::string newRoomName, newMapName;
    int newMaxPlayers = 0;
    std::string newGameMode, newSpecMode;
    float roundDuration = 0;
    int newKillLimit = -1;
  };

  using Clip = std::shared_ptr<const engine::AudioClip>;
  using Texture = std::shared_ptr<const engine::Texture2D>;

  CurrentWindow currentWindow = CurrentWindow::None;
  // ---- set in the scene ----
  engine::Ref<engine::ui::Text> labelCountry, labelLanguage;
  engine::Ref<engine::ui::InputField> inputName;
  std::string prefabAvailableRoom;  // template of a room-list row (RoomParams)
  engine::Transform* serverListParent = nullptr;
  engine::Ref<engine::ui::Text> labelServerListHeader;
  engine::Ref<engine::ui::Text> labelPrivate, labelPlayerLimit, labelMode, labelMap, labelFFALimit;
  engine::Ref<engine::ui::Image> imageMapPreview;
  engine::Ref<engine::ui::InputField> inputServerName;
  engine::Ref<engine::GameObject> gameObjectFFALimit;
  std::string roomControllerPrefab, GrenadeSpotPrefab;  // templates placed once a map has loaded
  Texture background, defaultMapPreview;
  Clip MainThemeSong, ClickSong;
  engine::AudioSource* thisAudioSource = nullptr;
  engine::Ref<engine::AudioSource> MainThemeOnly;
  Texture FacebookText, TwitterText;
  std::vector<AvailableMaps> availableMaps;
  engine::Vector2 browseWindowSize{750, 500};
  engine::Vector2 roomBrowserScroll{0, 0};
  std::string selectedRegion;
  // Whether set-up makes the screen full-screen (a desktop window stays a window).
  bool fullScreen = true;

  // ---- working state ----
  int totalPlayers = 0, totalRooms = 0;
  std::string networkVersion = "quorvel_v1.0";
  bool createRoom = false;
  std::string roomName;
  std::array<int, 8> playerLimits{2, 4, 6, 8, 10, 12, 14, 16};
  std::array<std::string, 3> gameModes{"NORMAL", "TDM", "FFA"};
  std::array<std::string, 2> specRoom{"CLOSE", "OPEN"};
  std::array<std::string, 7> languagesName{"English", "Turkish", "Deutsch", "Russian", "French", "Swedish", "Arabic"};
  std::array<std::string, 8> fromName{"USA", "Turkey", "Germany", "Russia", "France", "Swedish", "Arabian", "European"};
  std::array<float, 3> roundDurations{240, 600, 900};
  std::array<int, 4> killLimits{25, 50, 75, 100};
  int selectedPlayerLimit = 0, selectedGameMode = 0, selectedSpecRoom = 0, selectedLanguages = 0, selectedFrom = 0,
      selectedMap = 0, selectedKillLimit = 1;
  int startMoney = 1600;
  bool loadingMap = false;
  bool refreshingRooms = false;
  int roomFieldCurrentlyHovering = -1, selectedRoom = -1;
  int currentPing = -1;
  std::vector<platform::RoomListEntry> availableRooms;
  std::string playerName, tmpPlayerName, tmpRoomName;
  OptionsSettings* os = nullptr;
  std::string playerNamePrefsName = "PlayerName";
  std::string playerNameJoinPrefsName = "JoinPlayerName";
  std::string playerLimitPrefsName = "SelectedPlayerLimit";
  std::string gameModePrefsName = "SelectedGameMode";
  std::string specRoomPrefsName = "SelectedSpecRoom";
  std::string languagesPrefsName = "SelectedLanguages";
  std::string fromPrefsName = "SelectedFrom";
  std::string selectedMapPrefsName = "SelectedMap";
  std::string startMoneyPrefsName = "StartMoney";
  xmlReader* xml = nullptr;
  engine::gui::GUIStyle guiStyleCredit;
  std::string RoomWhatis, RoomNameWhatis;
  std::optional<platform::RoomListEntry> chosenRoom;

  // The options window on this object reports its closing here.
  void AttachOptions(OptionsSettings& options);

  // ---- canvas-bound operations ----
  void ChangePlayerLimit(int direction);
  void ChangeGameMode(int direction);
  void ChangeMap(int direction);
  void ChangePrivate(int direction);
  void ChangeFFALimit(int direction);
  void ChangeLanguage(int direction);
  void ChangeCountry(int direction);
  void ChangeRoomName(const std::string& name);
  void ChangeName(const std::string& name);
  void RefreshList();
  void ConnectByList();
  void ConnectByName(const std::string& name);
  void OnPressedRoom(const platform::RoomListEntry& room);
  void OnCreate();
  void OnPressedInformation();
  void SearchRoomFinder();
  void RoomNameCConnect();
  void ListAvailableRooms(engine::Transform* parent);

  template <class Table>
  static bool InBound(const Table& table, int index) {
    return index >= 0 && index <= static_cast<int>(std::size(table)) - 1;
  }
  // The screen size set-up asks for: the long side 1000 pixels, the aspect kept.
  static engine::Vector2 LobbyResolution(int width, int height);
  // The dialog window of a state at this screen size (nothing for states without one).
  static std::optional<engine::Rect> DialogRect(CurrentWindow state, int width, int height);

  // The request the lobby's current choices make.
  JoinRequest CreateRequest() const;
  static JoinRequest ListedRequest(const platform::RoomListEntry& room);
  // What JoinCreateRoom asks the room service to create: properties and options.
  static platform::RoomOptions Options(const JoinRequest& request);

  // ---- engine and room-service hooks ----
  void Start() override;
  void Update() override;
  void OnGUI() override;
  void OnJoinedRoom() override;
  void OnCreateRoomFailed(platform::JoinFailure code, const std::string& reason) override;
  void OnJoinRoomFailed(platform::JoinFailure code, const std::string& reason) override;
  void OnFailedToConnect(const std::string& reason) override;
  void OnSceneLoaded(int buildIndex) override;

  static constexpr const char* kRefreshTask = "RefreshRooms";
  static constexpr const char* kJoinTask = "JoinCreateRoom";
  static constexpr const char* kSearchRoomFinder = "SearchRoomFinder";
  static constexpr const char* kRoomNameCConnect = "RoomNameCConnect";
  static constexpr float kRefreshWait = 0.75f;
  static constexpr float kJoinWait = 0.5f;
  static constexpr float kSearchDelay = 3.0f;
  static constexpr int kLobbyLongSide = 1000;

 private:
  engine::Task RefreshRooms(std::function<void()> onRefreshed);
  engine::Task JoinCreateRoom(JoinRequest request);
  void StartRefresh(std::function<void()> onRefreshed);
  // Shows `window`, refreshes the room list and runs `next` (a delayed call named `invokeName`)
  // once the new list has had time to arrive.
  void RefreshThen(CurrentWindow window, const char* invokeName, void (ConnectMenu::*next)());
  void StartJoin(const JoinRequest& request);
  void Failed(const std::string& text);
  platform::RoomClient* Rooms() const;
  std::string L(int n) const;
  void Click();
  // One step of a selector; false (and the error line) when it would leave the table.
  bool Step(int& index, int direction, int size, const std::string& key, bool roomOption, const char* outOfBounds);
  void DrawOverlay(int w, int h);
  void DrawDialog(int id);
  void DrawCreateRoom();
  void DrawSearchResult(const std::string& message, bool noRoom);
  void DrawRoomName();
  void DrawInformation();
  void DrawSearching(int w, int h);
  void CloseButton(float windowWidth, CurrentWindow to);
  void CancelEverything();
};
