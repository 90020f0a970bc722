#pragma once
// Keyboard and mouse in a match: the key bindings of GameSettings.playerKeys set the same shared
// input flags the touch controls set (move, look, fire, aim, reload, crouch, jump, weapon slots,
// bomb and defuse, chat), the held pointer looks, and Escape opens the in-match menu (or closes
// the open one). It runs after RoomUI's touch pass in the same frame, so the keys add to what the
// fingers did. The pointer is held while the own player is alive and nothing asks for a pointer
// (no menu, no chat entry, no focused text field); a released pointer is a finger as before.
#include "engine/Component.hpp"
#include "engine/Math.hpp"

class RoomUI;
class MultiplayerChat;

class DesktopControls : public engine::Component {
 public:
  // The action indices of GameSettings.playerKeys.
  enum Action {
    kFire = 0,
    kAim,
    kPrimaryWeapon,
    kSecondaryWeapon,
    kSpecialWeapon,
    kReload,
    kMoveFront,
    kMoveBackward,
    kMoveLeft,
    kMoveRight,
    kCrouch,
    kSlowWalk,
    kJump,
    kBuyMenu,
    kUse,
    kAllChat,
    kTeamChat
  };
  // Look units (the touch look's finger pixels / 5.5) per pixel of mouse motion.
  static constexpr float kMouseLookScale = 0.12f;
  // The stick deflection of a slow walk (below 0.5, where the movement controller walks slowly).
  static constexpr float kSlowWalkDeflection = 0.45f;
  // The finger id the "Use" key presses the bomb or defuse button with (no real finger has it).
  static constexpr int kUseFinger = 1000;

  RoomUI* ui = nullptr;
  MultiplayerChat* chat = nullptr;

  // The stick position the four move keys (and the slow-walk key) stand for.
  static engine::Vector2 MoveFromKeys(bool front, bool back, bool left, bool right, bool slow);
  // The weapon slot (GameSettings.input.switchWeaponIndex) a weapon key picks: slots count the owned
  // lists from the primary one when there is a primary weapon, from the secondary one otherwise.
  // 0: the key picks nothing.
  static int SlotForKey(int action, bool hasPrimary);

  // Whether the pointer is held this frame.
  bool WantsPointer() const;

  void Awake() override;
  void Update() override;
  void OnDisable() override;

 private:
  void EscapeMenu();
  bool useHeld_ = false;
};
