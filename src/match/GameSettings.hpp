#pragma once
// The match blackboard: values through which the in-match components (round controller, player,
// weapons, movement, camera, bomb, HUD, chat, scoreboard, buy menu, options) talk to each other
// instead of holding references. One instance per App (GameSettings::Get()), made at first use
// with every value below in declaration order; it survives scene loads. Leaving a room resets the
// match flags (ResetMatchFlags); the rest is overwritten by the next map scene's start.
#include <array>
#include <memory>
#include <string>

#include "engine/Input.hpp"
#include "engine/Math.hpp"
#include "engine/Object.hpp"
#include "engine/gui/GUIStyle.hpp"
#include "match/InputFlags.hpp"
#include "match/Wire.hpp"

namespace engine {
class App;
struct Texture2D;
namespace gui {
class GUISkin;
}  // namespace gui
}  // namespace engine

class RoomController;

class GameSettings {
 public:
  explicit GameSettings(engine::App& app);

  // The current App's instance.
  static GameSettings& Get();

  // ---- the own player's input (the controls and the bots publish, the own player's components consume) ----
  InputFlags input;

  // ---- bomb-round flags (mode "NORMAL") ----
  bool C4on = false;     // a planted bomb is ticking
  bool TimeOff = false;  // the round is decided: the clock stands and no further decision is taken
  bool ShowMessageBombMe = false;
  bool ShowBombPlace = false;
  bool C4CreateUI = false;
  bool AB = false;
  bool C4Fire = false;
  bool C4idle = false;
  bool Diffuse = false;
  bool MoveOn = false;
  bool AnimOn = false;
  bool C4Diffuse = false;
  std::string WinTeam;  // "", "Counter" or "Terorist"
  std::string C4Who;    // player name of the bomb carrier, "" when none

  // ---- match-wide values and view ----
  engine::Ref<RoomController> rc;  // the round controller of the loaded map scene
  int cnst;                        // masking value of cash and prices (see Obfuscate)
  float defaultFOV = 60;
  float currentFOV = defaultFOV;
  std::shared_ptr<engine::Texture2D> currentScopeTexture;
  float mouseSensitivity = 1.7f;
  std::string errorText;
  float currentFPS = 100;
  wire::Team ourTeam = wire::Team::None;
  std::string currentGameMode;  // "NORMAL", "TDM" or "FFA"
  bool menuOpened = false;

  // ---- teams and shared colours (RGBA 0..1) ----
  std::string teamAName = "Counter";
  engine::Color teamAColor{0.24705882f, 0.5058824f, 0.7294118f, 1};
  std::string teamBName = "Terorist";
  engine::Color teamBColor{0.3254902f, 0.7490196f, 0.28627452f, 1};
  engine::Color drawColor{0.254f, 1, 0.395f, 1};
  engine::Color HUDColor{1, 0.9137255f, 0.35686275f, 1};
  engine::Color buyColor{0.32156864f, 0.8392157f, 0.22745098f, 1};
  engine::Color shieldColor{0.43529412f, 0.6627451f, 0.8901961f, 1};
  engine::Color textShadowColor{0, 0, 0, 0.85f};
  engine::Color customRedColor{0.858f, 0.352f, 0.388f, 1};
  engine::Color otherPlayerGUIBoxColor{1, 1, 1, 0.5f};

  // ---- key bindings, index by index ----
  static constexpr int kBuyMenuKey = 13;
  std::array<engine::KeyCode, 17> playerKeys{
      engine::KeyCode::Mouse0, engine::KeyCode::Mouse1, engine::KeyCode::Alpha3, engine::KeyCode::Alpha2,
      engine::KeyCode::Alpha1, engine::KeyCode::R,      engine::KeyCode::W,      engine::KeyCode::S,
      engine::KeyCode::A,      engine::KeyCode::D,      engine::KeyCode::C,      engine::KeyCode::LeftShift,
      engine::KeyCode::Space,  engine::KeyCode::B,      engine::KeyCode::F,      engine::KeyCode::T,
      engine::KeyCode::Y};
  std::array<std::string, 17> playerKeysNames{
      "Fire",          "Aim",       "Primary Weapon", "Secondary Weapon", "Special Weapon",   "Reload", "Move Front",
      "Move Backward", "Move Left", "Move Right",     "Crouch",           "Sprint/Slow Walk", "Jump",   "Buy Menu",
      "Use",           "All Chat",  "Team Chat"};

  // ---- lists on screen and their refresh flags ----
  int actionReportsLimit = 3;
  int actionWeaponReportsLimit = 5;
  int chatMessagesLimit = 3;
  bool updateActionReports = false;
  bool updateWeaponActionReports = false;
  bool updateChatMessages = false;

  // ---- GUI resources: the GUI style set-up (options layer) fills these; the styles start empty ----
  std::shared_ptr<const engine::gui::Font> KillFont;
  std::shared_ptr<engine::gui::GUISkin> guiSkin;
  engine::gui::GUIStyle headerStyle, closeButtonStyle, roomBrowserHeadersStyle, createRoomOptionsStyle, timeStyle,
      finalScreenStyle, hudInfoStyle, weaponInfoStyle, keyPressStyle, buyMenuButtonStyle, actionReportStyle;

  // Six upper-case hex digits RRGGBB of the colour at 8 bits a channel; alpha is dropped.
  static std::string ColorToHex(engine::Color color);

  // Back to their initial values: the flags the round controller and spawning set during a match
  // (the bomb-round flags, the carrier and winner, the spawn's touch flags, team, mode and the menu
  // flag). Called when the local client leaves a room, so that nothing of a decided round (a set
  // TimeOff stops the clock and every decision) reaches the next room.
  void ResetMatchFlags();

  // Cash and prices are kept masked in memory so that a memory scanner does not find the plain
  // amounts; every rule speaks of plain amounts through these two.
  int Obfuscate(int plain) const { return plain ^ cnst; }
  int Deobfuscate(int masked) const { return masked ^ cnst; }

  // Range of the masking value drawn at initialisation.
  static constexpr int kMaskMin = 0x100000;
  static constexpr int kMaskMax = 0x7FFFFFFF;
};
