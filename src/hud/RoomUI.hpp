#pragma once
// The in-match heads-up display on the round controller's object. Before the first frame it builds,
// in code, one overlay canvas holding every HUD element (flash overlay, round and bomb bars, timer
// and scores, health, cash, weapon line, pop-up texts, crosshair, hit markers, damage tint, hints,
// sniper scope) and the touch controls. Positions are screen pixels of the 1000-pixel-wide screen
// the lobby sets; nothing is scaled for other widths.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.hpp"
#include "engine/Math.hpp"
#include "engine/Task.hpp"
#include "engine/Texture.hpp"
#include "match/Wire.hpp"

namespace engine::ui {
class Canvas;
class CanvasGroup;
class Image;
class Outline;
class Text;
}  // namespace engine::ui
class RoomController;
class xmlReader;

class RoomUI : public engine::Component {
 public:
  using SpritePtr = std::shared_ptr<const engine::Sprite>;

  // A hint text drawn twice: the shadow one pixel right and down, the main text its child on top.
  struct ActionReports {
    engine::ui::Text* mainText = nullptr;
    engine::ui::Text* textShadow = nullptr;
  };
  // The move stick or the look area; `defaultArea` in screen pixels, origin bottom-left.
  struct TouchMovements {
    engine::ui::Image* backgroundCircle = nullptr;
    engine::ui::Image* mainButton = nullptr;
    engine::Rect defaultArea;
    engine::Vector2 touchOffset;
    engine::Vector2 currentTouchPos;
    int touchID = 0;
    bool isActive = false;
  };
  // A touch button. `mainArea`: x from the screen's right edge to the button's right edge, y from the
  // bottom edge to its bottom edge, then width and height of the hit rectangle.
  struct ActionButton {
    engine::ui::Image* background = nullptr;
    engine::ui::Image* icon = nullptr;
    engine::Rect mainArea;
    bool isActive = false;
    int touchID = 0;
  };

  // ---- sprites, set in the scene ----
  SpritePtr whiteTexture, hitDetectorTexture, hpTexture, cashtexture, buyTexture, shieldTexture, roundTexture,
      roundFFATexture, roundBombTexture, Bomb, BombBorder, navigationCircle, navigationButton, navigationSke;
  SpritePtr gunFireIcon, gunReloadIcon, gunAimIcon, jumpIcon, crouchIcon, switchWeaponIcon;
  SpritePtr C4Icon, C4IconBack, DiffuseIcon, GrenadeIcon, FlashIcon;

  // ---- built by InitializeGUI ----
  engine::GameObject* crosshairRoot = nullptr;
  std::array<engine::ui::Image*, 8> crosshairSet{};
  engine::ui::Image* redScreen = nullptr;
  engine::ui::Image* canRes = nullptr;
  engine::ui::Image* parares = nullptr;
  engine::ui::Image* shieldRes = nullptr;
  engine::ui::Image* shopBuyT = nullptr;
  engine::ui::Image* roundHow = nullptr;
  engine::ui::Image* roundHowFFA = nullptr;
  engine::ui::Image* roundBomb = nullptr;
  engine::ui::Image* roundBombIcon = nullptr;
  engine::ui::Image* BombI = nullptr;
  engine::ui::Image* BombBorderI = nullptr;
  engine::ui::Image* FlashImage = nullptr;
  engine::ui::CanvasGroup* FlashCanvas = nullptr;
  std::array<engine::ui::Image*, 4> hitDetectorSet{};
  bool previousHitDetector = false;
  engine::ui::Canvas* mainCanvas = nullptr;
  engine::ui::Text* roundTimeText = nullptr;
  engine::ui::Text* roundCounterScoreText = nullptr;
  engine::ui::Text* roundTerorScoreText = nullptr;
  engine::ui::Text* HPText = nullptr;
  engine::ui::Text* cashText = nullptr;
  engine::ui::Text* KillText = nullptr;
  engine::ui::Text* addMoreCashText = nullptr;
  engine::ui::Text* weaponAndAmmoText = nullptr;
  engine::ui::Text* killedShowText = nullptr;
  engine::ui::Outline* KilledOut = nullptr;
  // Only their lengths are used: the numbers of action report, kill feed and chat lines drawn.
  std::vector<ActionReports> actionReports, actionWeaponsReports, chatMessages;
  ActionReports respawnTimeText, buyMenuText, shieldText;
  engine::ui::Image* sniperScope = nullptr;
  float scopeTextureRatio = 0;
  std::shared_ptr<const engine::Texture2D> scopeTextureTmp;  // scope picture last applied
  TouchMovements moveTouch, fpsLookTouch;
  ActionButton fireButton, reloadButton, aimButton, jumpButton, crouchButton, c4Button, DiffuseButton, GrenadeButton,
      FlashButton, switchWeaponButton;

  // ---- working state ----
  engine::Vector2 initialTouchPos;  // start of the current look touch; (0, 0) when none is pending
  float swipeTime = 0;
  float keepRotatingTime = 0;
  float previousTouchDirX = 0;
  float C4Create = 0;       // plant progress 0..1
  float DiffuseCreate = 0;  // defuse progress 0..1
  bool diffuseSound = false;
  RoomController* rc = nullptr;
  xmlReader* xml = nullptr;
  std::string languagesPrefsName = "SelectedLanguages";
  float bombTime = 1;  // fraction of the bomb fuse left, for the blink rhythm
  bool pip1 = false;
  bool colorC4 = false;
  bool colorDiffuse = false;

  // Pixels the banner advert covers at the top of the screen when it is shown.
  static constexpr float kBannerOffset = 75;

  // What the HUD and the touch pass read of the local player in one frame.
  struct LocalPlayer {
    bool alive = false;   // the local player object exists
    bool killed = false;  // its playerKilled flag
    std::string name;     // MeName
    wire::Team team = wire::Team::None;
    bool hasInventory = false;  // it has a weapon inventory
    bool hasWeapon = false;     // a current weapon is selected
    std::string weaponName;
    int clip = 0, reserve = 0;  // the current weapon's magazine and reserve
    bool weaponIsBomb = false, weaponIsSniper = false, weaponIsBoltSniper = false, weaponIsGrenade = false,
         weaponIsFlash = false;
    int selectedGrenade = 0, selectedFlash = 0;
    bool moving = false;  // the movement controller or the body animation says it moves
  };
  enum class WeaponSwitch { Grenade, Flash, Bomb };

  void Start() override;
  // The indicator refresh, then the touch pass; also while the room is being left.
  void Update() override;
  // Builds the whole canvas tree, in the order the elements draw.
  void InitializeGUI();
  // Copies the match state into the HUD elements.
  void RefreshHud();
  // Turns this frame's fingers into the shared input flags.
  void TouchPass();
  // A new finger at GUI position (x, y), origin top-left.
  void MobileButtonsCheck(float x, float y, int touchID);
  // A finger lifted or lost.
  void MobileButtonStop(int touchID);

  // Task names.
  static constexpr const char* kC4ColorTask = "C4Color";
  static constexpr const char* kDiffuseColorTask = "DiffuseColor";

 private:
  friend class DesktopControls;  // the keys read the same player facts and press the same buttons
  LocalPlayer ReadLocalPlayer() const;
  void SwitchWeapon(WeaponSwitch which) const;
  void DiffuseC4() const;
  // A button's hit rectangle in GUI coordinates (origin top-left).
  engine::Rect GuiArea(const ActionButton& b) const;
  void SetButtonShown(ActionButton& b, bool icon, bool background);
  void HideProgress();
  void PlaceCrosshair(bool moving);
  engine::Task FlashGreen(engine::ui::Image* icon, bool* flag);
  engine::Task Blink(float whiteHold, float redHold);

  // 75 when the full-width banner advert is shown, else 0.
  float BannerOffset() const;
};
