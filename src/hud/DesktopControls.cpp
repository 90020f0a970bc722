/*
 * Translates bound keys and mouse motion into the match's shared input each frame. Update handles
 * Escape and the pointer lock first and then ends a held "Use"; only after that may typing or an
 * open menu cut the frame short. Movement, look, weapon actions, slot keys and "Use" follow in
 * that order. Apart from mobileFiring, the action flags are only raised here, not lowered.
 */
#include "hud/DesktopControls.hpp"

#include "combat/PlayerWeapons.hpp"
#include "engine/App.hpp"
#include "engine/GameObject.hpp"
#include "engine/gui/GUI.hpp"
#include "engine/ui/CanvasService.hpp"
#include "hud/MultiplayerChat.hpp"
#include "hud/RoomUI.hpp"
#include "match/GameSettings.hpp"
#include "match/RoomController.hpp"
#include "player/PlayerNetwork.hpp"

using engine::Vector2;

// Opposite keys cancel out. Diagonals are not normalised: front and right give (1, 1), or (0.45,
// 0.45) when slow.
engine::Vector2 DesktopControls::MoveFromKeys(bool front, bool back, bool left, bool right, bool slow) {
  Vector2 v{(right ? 1.0f : 0.0f) - (left ? 1.0f : 0.0f), (front ? 1.0f : 0.0f) - (back ? 1.0f : 0.0f)};
  if (slow) v = v * kSlowWalkDeflection;
  return v;
}

// Without a primary weapon the slots move down by one: the secondary key picks 1 instead of 2, and
// the primary key returns 0, which Update treats as no switch.
int DesktopControls::SlotForKey(int action, bool hasPrimary) {
  switch (action) {
    case kPrimaryWeapon:
      return hasPrimary ? 1 : 0;
    case kSecondaryWeapon:
      return hasPrimary ? 2 : 1;
    case kSpecialWeapon:
      return hasPrimary ? 3 : 2;
    default:
      return 0;
  }
}

void DesktopControls::Awake() {
  if (!ui) ui = GetComponent<RoomUI>();
  if (!chat) chat = GetComponent<MultiplayerChat>();
}

bool DesktopControls::WantsPointer() const {
  const GameSettings& gs = GameSettings::Get();
  const RoomController* rc = gs.rc.get();
  if (!rc || rc->leavingRoom || gs.menuOpened) return false;
  const PlayerNetwork* me = rc->ourPlayer.get();
  if (!me || me->playerKilled) return false;
  if (engine::gui::GUIUtility::keyboardControl() != 0) return false;
  const auto* canvas = app().GetService<engine::ui::CanvasService>();
  return !(canvas && canvas->focused());
}

// Update no longer runs once disabled, so the pointer has to be released here.
void DesktopControls::OnDisable() { app().screen.SetCursorLocked(false); }

// One press closes one thing, in the order chat entry, buy menu, options. Only when none of them
// is open does the scoreboard come up.
void DesktopControls::EscapeMenu() {
  RoomController* rc = GameSettings::Get().rc.get();
  if (chat && chat->InEntryState()) {
    chat->chatState = MultiplayerChat::ChatState::None;
    // Update takes keyboard control as typing too, so clearing the chat state alone would leave
    // the keys blocked.
    engine::gui::GUIUtility::SetKeyboardControl(0);
  } else if (rc && rc->showBuyMenu) {
    rc->OpenBuyMenu();  // toggles it shut
  } else if (rc && rc->showOptions) {
    rc->showOptions = false;
  } else if (rc) {
    rc->ShowScoreboard();  // the pause button's menu: scoreboard, options, leave
  }
}

void DesktopControls::Update() {
  engine::App& app = this->app();
  GameSettings& gs = GameSettings::Get();
  const engine::Input& in = app.input;
  // The Action value is the index, so the enum and the order of the bindings have to stay matched.
  auto key = [&](int action) { return gs.playerKeys[static_cast<size_t>(action)]; };
  auto held = [&](int action) { return in.GetKey(key(action)); };
  auto down = [&](int action) { return in.GetKeyDown(key(action)); };
  auto up = [&](int action) { return in.GetKeyUp(key(action)); };
  // Mouse-button bindings act only on a held pointer: a free pointer's left button is a finger.
  auto isMouse = [&](int action) { return key(action) >= engine::KeyCode::Mouse0; };

  if (in.GetKeyDown(engine::KeyCode::Escape)) EscapeMenu();

  // Read after Escape, so a menu that key has just opened or closed already counts in this frame.
  const bool captured = WantsPointer();
  app.screen.SetCursorLocked(captured);
  const bool typing = (chat && chat->InEntryState()) || engine::gui::GUIUtility::keyboardControl() != 0;
  auto usable = [&](int action) { return captured || !isMouse(action); };
  // A held "Use" ends when the key is let go, whatever opened meanwhile.
  if (ui && useHeld_ && (!usable(kUse) || !held(kUse))) {
    // Stands ahead of the typing and menu returns, which would otherwise leave the button pressed.
    // It uses the finger id the press was made with.
    ui->MobileButtonStop(kUseFinger);
    useHeld_ = false;
  }

  if (typing) return;
  // Chat opens only with no menu in the way, like the "Chat" button.
  if (!gs.menuOpened && chat) {
    if (down(kAllChat)) return chat->OpenEntry(MultiplayerChat::ChatState::Public);
    if (down(kTeamChat)) return chat->OpenEntry(MultiplayerChat::ChatState::Team);
  }
  if (gs.menuOpened) return;

  // Movement and look add to the touch pass's values of this frame.
  const bool f = usable(kMoveFront) && held(kMoveFront), b = usable(kMoveBackward) && held(kMoveBackward);
  const bool l = usable(kMoveLeft) && held(kMoveLeft), r = usable(kMoveRight) && held(kMoveRight);
  // Written only while a move key is held, so the touch stick's value otherwise stands; the look
  // below is summed instead.
  if (f || b || l || r) gs.input.moveDirection = MoveFromKeys(f, b, l, r, usable(kSlowWalk) && held(kSlowWalk));
  if (captured) gs.input.lookDirection = gs.input.lookDirection + in.mouseDelta() * kMouseLookScale;

  const RoomUI::LocalPlayer me = ui ? ui->ReadLocalPlayer() : RoomUI::LocalPlayer{};
  if (usable(kFire) && down(kFire) && !me.weaponIsBomb) gs.input.mobileFiring = true;
  if (usable(kFire) && up(kFire)) {
    if (me.selectedGrenade == 1 && me.weaponIsGrenade)
      gs.input.grenadeShoot = true;  // thrown on release, as the fire button does
    else if (me.selectedFlash == 2 && me.weaponIsFlash)
      gs.input.flashShoot = true;
    else
      gs.input.mobileFiring = false;
  }
  if (usable(kAim) && down(kAim)) gs.input.mobileAiming = true;
  if (usable(kReload) && down(kReload)) gs.input.mobileReloading = true;
  if (usable(kCrouch) && down(kCrouch)) gs.input.mobileCrounch = true;
  if (usable(kJump) && down(kJump)) gs.input.mobileJumping = true;

  const RoomController* rc = gs.rc.get();
  const PlayerNetwork* pn = rc ? rc->ourPlayer.get() : nullptr;
  // A missing room, player or weapon component counts as having no primary weapon.
  const bool hasPrimary = pn && pn->playerWeapons && pn->playerWeapons->HasPrimary();
  for (int action : {kPrimaryWeapon, kSecondaryWeapon, kSpecialWeapon})
    if (usable(action) && down(action))
      if (int slot = SlotForKey(action, hasPrimary)) gs.input.switchWeaponIndex = slot;

  // "Use": held like the bomb (planting) or defuse button, at that button's place.
  if (ui && usable(kUse) && down(kUse) && !useHeld_) {
    // Team A presses the defuse button while C4on is set; in every other case the key stands for
    // the bomb button. The press lands on the button's centre: x 100 and width 60 give 130.
    const bool defuse = me.team == wire::Team::A && gs.C4on;
    const engine::Rect area = ui->GuiArea(defuse ? ui->DiffuseButton : ui->c4Button);
    ui->MobileButtonsCheck(area.x + area.width / 2, area.y + area.height / 2, kUseFinger);
    useHeld_ = true;
  }
}
