#pragma once
// The own player's input of this frame, as the controls publish it: the touch HUD (RoomUITouch),
// the desktop keys and mouse (DesktopControls) and the bots write it; movement, look, weapons and
// the bomb read it. It lives in GameSettings::input, one per App.
#include "engine/Math.hpp"

struct InputFlags {
  engine::Vector2 moveDirection{0, 0};  // movement stick: x strafe, y forward
  engine::Vector2 lookDirection{0, 0};  // look swipe delta of this frame
  bool mobileFiring = false;
  bool mobileReloading = false;
  bool mobileAiming = false;
  bool mobileJumping = false;
  bool mobileCrounch = false;
  bool grenadeShoot = false;
  bool flashShoot = false;
  int switchWeaponIndex = 1;  // the weapon slot to hold (1 primary ...)
};
