#pragma once
// The third-person body of a remote player: the streamed movement state and the moving flag it is
// driven by, and the calls the player, weapon and damage code make on it. The clip work itself
// (stances, weapon poses, spine aim, flinch, falls) is the body animation layer's; until it lands
// these calls only record what was asked, which is what the rest of the game relies on.
#include "engine/Component.hpp"

class PlayerWeapons;
class PlayerNetwork;

class SoldierAnimation : public engine::Component {
 public:
  PlayerWeapons* playerWeapons = nullptr;
  PlayerNetwork* playerNetwork = nullptr;
  int movementState = 0;  // 0 walking/standing, 1 slow walk, 2 crouching, 3 airborne, 4 on a ladder
  bool isMoving = false;
  bool isKilled = false;
  bool doneSetup = false;

  // What was asked of the body, in counts.
  int fireAnimations = 0, reloadAnimations = 0, hitMovements = 0, plantingPoses = 0;
  bool headShotFall = false;
  float lastReloadDuration = 0;

  void Setup() {
    movementState = 1;
    doneSetup = true;
  }
  void PlayFireAnimation() { ++fireAnimations; }
  void PlayFireAnimationC4() { ++plantingPoses; }
  void PlayFireC4Stop() {}
  void PlayIdleC4() {}
  void PlayReloadAnimation(float duration) {
    ++reloadAnimations;
    lastReloadDuration = duration;
  }
  void PlayKillAnimation() { isKilled = true; }
  void PlayKillAnimationHead() {
    isKilled = true;
    headShotFall = true;
  }
  void DoHitMovement() { ++hitMovements; }
};
