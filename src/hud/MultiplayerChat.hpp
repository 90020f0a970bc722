#pragma once
// The in-match chat and overlay on the round controller's object: typing, sending and receiving
// chat lines through the round controller's network view, their expiry, and the GUI pass that draws
// the action reports, the kill feed with its weapon icons, the chat lines, the spectator camera
// button, the bomb and team notices, the chat and pause buttons and the round-end banners.
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.hpp"
#include "engine/Math.hpp"
#include "engine/Task.hpp"
#include "engine/Texture.hpp"
#include "engine/gui/GUIStyle.hpp"
#include "match/Wire.hpp"
#include "platform/rooms/MessageInfo.hpp"

class RoomController;
class RoomUI;
class xmlReader;

class MultiplayerChat : public engine::Component {
 public:
  using TexturePtr = std::shared_ptr<const engine::Texture2D>;
  enum class ChatState { None = 0, Public = 1, Team = 2 };

  struct Message {
    std::string senderName;
    engine::Color senderTeamColor;
    std::string text;
    std::string isTeamChat;  // "[T]" for a team message, else empty
    float timer = 25;        // seconds on screen; -1 once expired
  };

  ChatState chatState = ChatState::None;
  std::vector<Message> messages;  // newest first
  std::string chatLabel = "Say:";
  std::string chatInput;
  float chatLabelWidth = 0;
  // ---- textures, set in the scene ----
  TexturePtr CounterText, TerorText;  // round-won banners
  TexturePtr AK47, AUG, AWP, DEAGLE, ELITE, FAMAS, FIVESEVEN, GRENADE, KNIFE, M3, M4A1, M249, MAC10, MP5, P90, P228,
      SCOUT, SG550, SG552, USP, XM1014;
  TexturePtr HeadShot, Pause, Radar, C4, SK;
  // ---- working state ----
  RoomController* rc = nullptr;
  RoomUI* ru = nullptr;
  xmlReader* xml = nullptr;
  std::string languagesPrefsName = "SelectedLanguages";
  float time = 9, time2 = 5, time3 = 5, time4 = 5, time5 = 11.5f;  // notice timers
  bool time2W = false;                                             // the bomb-planted notice was shown for this plant
  // Which teammate the spectator camera follows (read by the round controller).
  int CameraFollow = 0;
  int diffuseBas = 0;
  engine::gui::GUIStyle guiStyle;

  // Received texts and names are cut to these many bytes (on a character boundary) before anyone draws them.
  static constexpr size_t kMaxTextBytes = 128;
  static constexpr size_t kMaxNameBytes = 32;
  // Characters the input field takes.
  static constexpr int kInputLimit = 28;

  // True while the player is typing a message; in-match input ignores the pointer then.
  bool InEntryState() const { return chatState != ChatState::None; }
  // Starts typing a line to everyone (the "Chat" button, the "All Chat" key) or to the own team
  // (the "Team Chat" key).
  void OpenEntry(ChatState state);
  static constexpr const char* kTeamChatLabel = "Say (team):";

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnGUI() override;

  void SendChat(const std::string& ourName, const std::string& text, wire::Team team, bool isTeamChat);
  // The remote call's receiver: parameters as sent, and the sender the room service stamped.
  void SendChatRemote(std::string senderName, std::string text, int senderTeam, bool isTeamChat,
                      const platform::MessageInfo& info);
  engine::Task ClearChat();

  // The text with every rich-text tag removed (each shortest "<...>").
  static std::string StripMarkup(const std::string& text);
  // The kill feed's icon for the weapon tag at the end of `middleText` and whether it is a headshot;
  // false when it ends with no known tag (the row is not drawn).
  bool KillFeedIcon(const std::string& middleText, TexturePtr* icon, bool* headshot) const;

 private:
  void DrawNotices(float W, float H);
  void DrawActionReports();
  void DrawKillFeed(float W);
  void DrawChatLines();
  void DrawInput(float W, float H);
  void DrawRoundEnd(float W, float H);  // draws only; the announcer speaks in AnnounceRoundEnd
  void AnnounceRoundEnd();

  // Scratch for the rich-text lines built each frame: it keeps its capacity, so a steady frame
  // builds them without allocating (a label reads its text during the call only).
  std::string line_;
};
