#pragma once
// The third-person body of a remote player: an upper-body weapon pose per weapon class over a
// lower-body stance (standing or crouching, walking or strafing, airborne), fire, reload and
// planting clips, a spine twist towards the aim, a short hit flinch and the death fall. The clips
// run on the engine's clip player; the body's bones (plain transforms carrying the shapes) are
// posed from what that player plays, so the pose is seen in the 3D view.
#include <memory>
#include <vector>

#include "combat/WeaponSet.hpp"
#include "engine/Component.hpp"
#include "engine/Math.hpp"
#include "engine/Task.hpp"

namespace engine {
class Animation;
struct AnimationClip;
class Transform;
}  // namespace engine

class FPSWeapon;
class PlayerWeapons;
class PlayerNetwork;

using ClipPtr = std::shared_ptr<const engine::AnimationClip>;

// Upper-body clips of one weapon class.
struct WeaponAnimationSet {
  ClipPtr idle, fire, ReloadT;
};

// Lower-body clips of one stance.
struct AnimationSet {
  ClipPtr idle, walk_front, walk_front_left, walk_front_right, crouchDie;
};

class SoldierAnimation : public engine::Component {
 public:
  // Which weapon set a fire type poses with, and the idle speed it asks for (below 0: unchanged).
  enum class WeaponClass { Normal, Knife, Bomb, C4, Elite, M246, ShotGun, Pistol };
  struct WeaponChoice {
    WeaponClass set;
    float idleSpeed;
  };
  static WeaponChoice ChooseWeaponSet(FireType type);
  // The lower-body clip of a stance for the measured walk inputs.
  static ClipPtr ChooseLowerClip(const AnimationSet& stance, bool moving, float forwardSpeed, float strafeSpeed);
  // The seconds between two speed measurements, and the delay of the rest-pose measurement.
  static constexpr float kSpeedPeriod = 0.15f;

  engine::Transform* spine1 = nullptr;
  engine::Transform* spine2 = nullptr;
  WeaponAnimationSet normalSet, ShotGunSet, pistolSet, knifeSet, bombSet, eliteSet, m246Set, C4Set;
  AnimationSet standingSet, crouchSet;
  ClipPtr reload, jumpPose;
  std::vector<ClipPtr> killedFalls;
  ClipPtr HeadFalls, TPose;
  WeaponAnimationSet currentWeaponAnimationSet;
  AnimationSet currentAnimationSet;
  ClipPtr currentWalkAnimation;
  const FPSWeapon* previousSelectedWeapon = nullptr;
  float forwardSpeed = 0, strafeSpeed = 0;
  engine::Vector3 velocity;
  float speed = 0;
  engine::Vector3 lastPosition;
  engine::Animation* soldierAnimationComponent = nullptr;
  PlayerWeapons* playerWeapons = nullptr;
  PlayerNetwork* playerNetwork = nullptr;
  int movementState = 0;  // 0 walking/standing, 1 slow walk, 2 crouching, 3 airborne, 4 on a ladder
  bool isMoving = false;
  bool isKilled = false;
  engine::Vector2 hitPosition, currentHitPosition;
  ClipPtr currentAnimationToPlay, previousAnimationPlayed;
  engine::Quaternion referenceRotation = engine::Quaternion::identity();
  engine::Quaternion startParentRotationQ = engine::Quaternion::identity();
  engine::Quaternion startChildRotationQ = engine::Quaternion::identity();
  engine::Quaternion startParentRotationQ2 = engine::Quaternion::identity();
  engine::Quaternion startChildRotationQ2 = engine::Quaternion::identity();
  bool doneSetup = false;

  // The bones the pose moves besides the spine (model data; any may be missing).
  engine::Transform *hips = nullptr, *leftLeg = nullptr, *rightLeg = nullptr, *leftArm = nullptr, *rightArm = nullptr;
  float hipsHeight = 0;  // the hips' standing height above the body's origin

  // What was asked of the body, in counts (read by tests and the scenario checks).
  int fireAnimations = 0, reloadAnimations = 0, hitMovements = 0, plantingPoses = 0;
  bool headShotFall = false;
  float lastReloadDuration = 0;

  void Setup();
  void PlayFireAnimation();
  void PlayFireAnimationC4();
  void PlayFireC4Stop();
  void PlayIdleC4();
  void PlayReloadAnimation(float duration);
  void PlayKillAnimation();
  void PlayKillAnimationHead();
  void DoHitMovement();

  void RecalculateBoneRotations();
  void CalculatePlayerSpeed();
  void LateUpdate() override;

 private:
  WeaponAnimationSet& SetOf(WeaponClass c);
  engine::Animation* Player();
  // Registers the clip with the clip player when it is not there yet; false for no clip.
  bool Ensure(const ClipPtr& clip);
  void Kill(const ClipPtr& fall);
  void PoseBody();
  engine::Task DoHitMovementCoroutine();
};
