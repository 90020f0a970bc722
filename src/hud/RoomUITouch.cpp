// RoomUI's touch pass: fingers on the move stick, the look area (the right half of the screen) and
// the ten buttons become the shared input flags that movement, look, weapons and the bomb read.
#include <algorithm>
#include <cmath>

#include "engine/App.hpp"
#include "engine/GameObject.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"
#include "hud/RoomUI.hpp"
#include "match/GameSettings.hpp"
#include "match/RoomController.hpp"

using engine::Vector2;
using engine::Vector3;
namespace ui = engine::ui;

namespace {

// The knob's bottom-left corner stays inside this box; below the dead zone an axis reads 0.
constexpr float kKnobMinX = 0, kKnobMaxX = 200, kKnobMinY = 27.5f, kKnobMaxY = 225;
constexpr float kDeadZone = 19, kFullDeflection = 75;
// Look deltas are the finger's movement in pixels divided by this, and clamped to plus or minus it.
constexpr float kLookScale = 5.5f;

// Nothing is rescaled past the dead zone, so the value steps from 0 to about 0.25 at 19 pixels; 30
// pixels give 0.4, and 75 or more give 1.
float StickAxis(float d) { return std::fabs(d) < kDeadZone ? 0 : std::clamp(d / kFullDeflection, -1.0f, 1.0f); }

// Leaves currentTouchPos alone on purpose: after a look finger lifts, TouchPass still compares it
// with initialTouchPos to recognise a flick.
void Deactivate(RoomUI::TouchMovements& t) {
  t.isActive = false;
  t.touchOffset = {0, 0};
  t.touchID = -1;
}

}  // namespace

// mainArea counts from the bottom-right corner, so both axes are flipped. On a 1000 by 600 screen,
// (20, 30, 80, 80) becomes (900, 490, 80, 80).
engine::Rect RoomUI::GuiArea(const ActionButton& b) const {
  const engine::App& app = Component::app();
  const float W = static_cast<float>(app.screen.width()), H = static_cast<float>(app.screen.height());
  const engine::Rect& m = b.mainArea;
  return {W - m.x - m.width, H - m.y - m.height, m.width, m.height};
}

// Finger events are handled first, so a press or lift already counts in the stick and look values
// written below. Both directions are rewritten on every call, which is what stops movement once no
// finger holds the control.
void RoomUI::TouchPass() {
  engine::App& app = Component::app();
  GameSettings& gs = GameSettings::Get();
  const float H = static_cast<float>(app.screen.height());

  for (int i = 0; i < app.input.touchCount(); ++i) {
    const engine::Touch& t = app.input.GetTouch(i);
    switch (t.phase) {
      case engine::TouchPhase::Began:
        // Touch positions start at the bottom-left, while the button rectangles are tested from
        // the top-left, hence the flipped y. The Moved case stores positions unflipped, matching
        // defaultArea.
        MobileButtonsCheck(t.position.x, H - t.position.y, t.fingerId);
        break;
      case engine::TouchPhase::Moved:
        if (moveTouch.isActive && moveTouch.touchID == t.fingerId) moveTouch.currentTouchPos = t.position;
        if (fpsLookTouch.isActive && fpsLookTouch.touchID == t.fingerId) fpsLookTouch.currentTouchPos = t.position;
        break;
      case engine::TouchPhase::Ended:
      case engine::TouchPhase::Canceled:
        MobileButtonStop(t.fingerId);
        break;
      case engine::TouchPhase::Stationary:
        break;
    }
  }

  // The move stick.
  engine::Transform& knob = moveTouch.mainButton->transform();
  // touchOffset is where inside the area the finger landed. Subtracting it puts the knob at its
  // rest corner on first contact instead of jumping to the finger, so a press without a drag gives
  // no movement.
  if (moveTouch.isActive) {
    const Vector2 at{std::clamp(moveTouch.currentTouchPos.x - moveTouch.touchOffset.x, kKnobMinX, kKnobMaxX),
                     std::clamp(moveTouch.currentTouchPos.y - moveTouch.touchOffset.y, kKnobMinY, kKnobMaxY)};
    knob.SetPosition(Vector3(at.x, at.y, 0));
    // Measured from the clamped knob rather than the finger, so dragging beyond the box adds
    // nothing.
    gs.input.moveDirection = {StickAxis(at.x - moveTouch.defaultArea.x), StickAxis(at.y - moveTouch.defaultArea.y)};
  } else {
    knob.SetPosition(Vector3(moveTouch.defaultArea.x, moveTouch.defaultArea.y, 0));
    gs.input.moveDirection = {0, 0};
  }

  // The look area: this frame's finger movement; a quick horizontal flick keeps turning after release.
  const float dt = app.time.deltaTime;
  TouchMovements& look = fpsLookTouch;
  if (look.isActive) {
    // For the look area touchOffset means something else than for the stick: the finger position
    // already turned into rotation, not a grab offset.
    if (look.currentTouchPos.x != look.touchOffset.x || look.currentTouchPos.y != look.touchOffset.y) {
      // Dividing by 5.5 and clamping to 5.5 means 11 pixels in one frame give 2, and anything past
      // 30.25 pixels gives no more.
      gs.input.lookDirection = {
          std::clamp((look.currentTouchPos.x - look.touchOffset.x) / kLookScale, -kLookScale, kLookScale),
          std::clamp((look.currentTouchPos.y - look.touchOffset.y) / kLookScale, -kLookScale, kLookScale)};
      // Marks the movement as used. Without this the same distance would be applied again on the
      // next frame and a resting finger would keep turning the view.
      look.touchOffset = look.currentTouchPos;
    } else {
      gs.input.lookDirection = {0, 0};
    }
    swipeTime += dt;
  } else {
    // Runs once per look touch, on the first pass after release, because initialTouchPos is reset
    // to (0, 0) at the end of the block.
    if (initialTouchPos.x != 0 || initialTouchPos.y != 0) {
      const float dx = std::fabs(look.currentTouchPos.x - initialTouchPos.x);
      const float dy = std::fabs(look.currentTouchPos.y - initialTouchPos.y);
      // swipeTime grows by one frame time per pass while the finger is down. With 0.016 s frames,
      // three passes make 0.048 and still count as a flick; four make 0.064 and do not.
      if (dx > 4 && swipeTime < 0.05f && dx > dy) {
        // lookDirection still holds the value of the last pass with the finger down, so the glide
        // follows the final motion. After this clamp previousTouchDirX lies between -2 and 2.
        gs.input.lookDirection = {std::clamp(gs.input.lookDirection.x, -1.0f, 1.0f),
                                  std::clamp(gs.input.lookDirection.y, -1.0f, 1.0f)};
        keepRotatingTime = 1.05f;
        previousTouchDirX = std::clamp(2 * gs.input.lookDirection.x, -10.0f, 10.0f);
        gs.input.lookDirection.y = 0;
      } else {
        keepRotatingTime = 0;
      }
      initialTouchPos = {0, 0};
    }
    if (keepRotatingTime > 0) {
      const float fpsScale = gs.currentFPS / 100;
      // The target is below zero so that the value really crosses 0 and the glide ends; easing
      // towards 0 itself would only approach it. With currentFPS 50 and dt 0.02, the step is 0.04
      // and 1.05 falls to 1.004.
      keepRotatingTime = engine::Mathf::Lerp(keepRotatingTime, -0.1f, dt / fpsScale);
      gs.input.lookDirection.x = keepRotatingTime * previousTouchDirX / fpsScale;
    } else {
      gs.input.lookDirection = {0, 0};
    }
  }
}

// The checks are independent rather than an else-if chain, so one finger can start several
// controls at once, such as fire and look. The player facts are read once, before any of them
// changes a weapon.
void RoomUI::MobileButtonsCheck(float x, float y, int id) {
  engine::App& app = Component::app();
  GameSettings& gs = GameSettings::Get();
  const float H = static_cast<float>(app.screen.height());
  const float halfW = static_cast<float>(app.screen.width() / 2);
  const Vector2 gui{x, y};
  const LocalPlayer me = ReadLocalPlayer();
  auto inside = [&](const ActionButton& b) { return GuiArea(b).Contains(gui); };

  // 1. The move stick.
  const Vector2 p{x, H - y};
  // Tested with the bottom-left point p, because defaultArea uses that origin. A second finger in
  // the area is ignored until the first one lifts.
  if (moveTouch.defaultArea.Contains(p) && !moveTouch.isActive) {
    moveTouch.isActive = true;
    moveTouch.touchOffset = {x - moveTouch.defaultArea.x, p.y - moveTouch.defaultArea.y};
    moveTouch.currentTouchPos = p;
    moveTouch.touchID = id;
  }
  // 2. The look area: the right half, except on the buttons that are taps; fire and the others
  // do not block it, so a finger on fire also turns the view.
  if (x > halfW && !fpsLookTouch.isActive && !inside(crouchButton) && !inside(reloadButton) && !inside(aimButton) &&
      !inside(jumpButton) && !inside(switchWeaponButton)) {
    initialTouchPos = {x, H - y};
    swipeTime = 0;
    fpsLookTouch.isActive = true;
    fpsLookTouch.touchID = id;
    // Start, last and current position are made equal, so landing alone does not turn the view.
    fpsLookTouch.touchOffset = initialTouchPos;
    fpsLookTouch.currentTouchPos = initialTouchPos;
  }
  // 3.-7. Fire and the taps.
  if (inside(fireButton) && !me.weaponIsBomb) {
    fireButton.isActive = true;
    gs.input.mobileFiring = true;
    fireButton.touchID = id;
  }
  // These taps only raise a flag and remember no finger, so MobileButtonStop does not lower them
  // on release.
  if (inside(reloadButton)) gs.input.mobileReloading = true;
  if (inside(aimButton)) gs.input.mobileAiming = true;
  if (inside(jumpButton)) gs.input.mobileJumping = true;
  if (inside(crouchButton)) gs.input.mobileCrounch = true;
  // 8., 9. Grenade and flashbang.
  if (me.alive && me.selectedGrenade == 1 && inside(GrenadeButton)) SwitchWeapon(WeaponSwitch::Grenade);
  if (me.alive && me.selectedFlash == 2 && inside(FlashButton)) SwitchWeapon(WeaponSwitch::Flash);
  // 10. The bomb: the carrier, or a team-B player who picked the dropped bomb up.
  if (me.alive && rc) {
    const bool normal = rc->mode().bombRounds();
    const bool canPlant = me.team == wire::Team::B && !gs.C4on && normal && !me.killed && !gs.TimeOff;
    const bool carrier = me.name == gs.C4Who && canPlant;
    // Excluding the carrier keeps the two cases apart, so AnimOn is lowered below only for a
    // picked-up bomb.
    const bool pickedUp = !carrier && rc->C4XTag && canPlant;
    if ((carrier || pickedUp) && inside(c4Button)) {
      c4Button.isActive = true;
      // In a site the press starts the plant: C4CreateUI lets RefreshHud fill the progress bar
      // from the next frame. Elsewhere the tap starts no progress, but the bomb is still selected
      // below.
      if (rc->C4Tag) {
        if (pickedUp) gs.AnimOn = false;
        gs.C4CreateUI = true;
        gs.C4idle = false;
        gs.input.mobileFiring = true;
        gs.input.mobileCrounch = true;
      } else {
        if (!gs.ShowMessageBombMe) gs.AB = true;
        gs.C4idle = false;
      }
      c4Button.touchID = id;
      SwitchWeapon(WeaponSwitch::Bomb);
    }
    // 11. Defuse.
    if (me.team == wire::Team::A && gs.C4on && rc->DiffuseTag && normal && !me.killed && inside(DiffuseButton)) {
      rc->DiffuseCreateUI = true;
      gs.input.mobileCrounch = true;
      // diffuseSound keeps a further press from playing the sound again until MobileButtonStop
      // clears it.
      if (!diffuseSound) {
        if (rc->MolvekX && rc->DiffuseTake) rc->MolvekX->PlayOneShot(rc->DiffuseTake);
        diffuseSound = true;
      }
      DiffuseButton.isActive = true;
      DiffuseButton.touchID = id;
    }
  }
  // 12. Weapon switch (the inventory wraps the index).
  if (inside(switchWeaponButton)) gs.input.switchWeaponIndex += 1;
  // 13. A tap on the buy hint opens the buy menu while shopping time is left.
  const float s = buyMenuText.textShadow ? buyMenuText.textShadow->transform().position().y : 99;
  // The hit box is 160 pixels wide around the centre and 80 high, starting at the hint's own y; on
  // a 1000-pixel screen x runs from 420 to 580. Without a living player the purchase time is not
  // checked.
  if (x > halfW - 80 && x < halfW + 80 && H - y > s && H - y < s + 80 && !gs.menuOpened &&
      (!me.alive || (rc && rc->timeToPurchase >= 1)) && rc)
    rc->OpenBuyMenu();
}

// Each control is matched by finger id on its own, because one finger may hold several and a lift
// must end them all.
void RoomUI::MobileButtonStop(int id) {
  GameSettings& gs = GameSettings::Get();
  if (moveTouch.isActive && moveTouch.touchID == id) Deactivate(moveTouch);
  if (fpsLookTouch.isActive && fpsLookTouch.touchID == id) Deactivate(fpsLookTouch);
  if (fireButton.isActive && fireButton.touchID == id) {
    // The weapon is read at release, not at press, so what is in hand now decides between a throw
    // and the end of firing.
    const LocalPlayer me = ReadLocalPlayer();
    if (me.selectedGrenade == 1 && me.weaponIsGrenade)
      gs.input.grenadeShoot = true;  // the grenade is thrown on release
    else if (me.selectedFlash == 2 && me.weaponIsFlash)
      gs.input.flashShoot = true;
    else
      gs.input.mobileFiring = false;
    fireButton.isActive = false;
  }
  // Planting and defusing share one progress bar, so both releases reset it the same way.
  auto resetFill = [&] {
    ui::RectTransform::Of(BombI->gameObject()).SetSizeDelta({4, 7.5f});
    HideProgress();
  };
  if (c4Button.isActive && c4Button.touchID == id) {
    // Progress is dropped on release, so a plant has to be one unbroken hold.
    C4Create = 0;
    resetFill();
    c4Button.isActive = false;
    if (rc && rc->C4Tag) {
      gs.C4idle = true;
      // Stops RefreshHud from adding plant progress; without it the bar would go on filling with
      // no finger down.
      gs.C4CreateUI = false;
      gs.input.mobileFiring = false;
      gs.input.mobileCrounch = true;
      gs.AnimOn = true;
    }
  }
  // Same rule as the plant: lifting the finger loses all defuse progress.
  if (DiffuseButton.isActive && DiffuseButton.touchID == id) {
    DiffuseCreate = 0;
    resetFill();
    DiffuseButton.isActive = false;
    if (rc && rc->DiffuseTag) {
      rc->DiffuseCreateUI = false;
      diffuseSound = false;
      gs.input.mobileCrounch = true;
    }
  }
}
