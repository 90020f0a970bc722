/*
 * Animates a soldier's body from clip states and from joint angles worked out in code. Setup
 * registers the clips and starts the speed sampling and the one-off rest pose capture. LateUpdate
 * then picks the weapon set, stance and lower-body clip, lets PoseBody turn the playing clips'
 * phases into joint rotations, and lays the spine aim and the hit flinch on top. The Play methods
 * mainly start or stop clips, whose effect on the joints comes with the next PoseBody. Kill sets
 * isKilled, which reduces LateUpdate to posing the fall.
 */
#include "combat/SoldierAnimation.hpp"

#include <cmath>

#include "combat/FPSWeapon.hpp"
#include "combat/PlayerWeapons.hpp"
#include "engine/App.hpp"
#include "engine/GameObject.hpp"
#include "engine/Transform.hpp"
#include "engine/anim/Animation.hpp"
#include "player/PlayerNetwork.hpp"

using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;

namespace {

constexpr int kUpperIdleLayer = 3, kReloadLayer = 4, kFireLayer = 5;
constexpr float kCrouchIdleSpeed = 0.5f, kQuietIdleSpeed = 0.2f, kPlantSpeed = 1.2275f;
constexpr const char* kSpeedTask = "CalculatePlayerSpeed";
constexpr const char* kRestPoseTask = "RecalculateBoneRotations";
constexpr const char* kHitTask = "DoHitMovementCoroutine";

// Pose amplitudes of the drawn body, in degrees and metres.
constexpr float kLegSwing = 32, kArmSwing = 14, kCrouchDrop = 0.35f, kCrouchKnee = 55, kJumpTuck = 40;
constexpr float kFireKick = 12, kReloadDip = 40, kPlantDip = 60;

// The played share of a clip: 0.5 s into a 2 s clip gives 0.25. It isn't wrapped or clamped, so a
// looping clip may pass 1; callers feed it to a sine or clamp it. A missing or empty clip gives 0.
float Phase(const engine::AnimationState* s) {
  if (!s || s->length() <= 0) return 0;
  return s->time / s->length();
}

}  // namespace

// An idleSpeed of -1 tells LateUpdate to leave the clip's speed alone. Machine guns and sniper
// rifles share the normal set.
SoldierAnimation::WeaponChoice SoldierAnimation::ChooseWeaponSet(FireType t) {
  switch (t) {
    case FireType::Knife:
      return {WeaponClass::Knife, kQuietIdleSpeed};
    case FireType::GRENADE_LAUNCHER:
    case FireType::FlashBang:
      return {WeaponClass::Bomb, kQuietIdleSpeed};
    case FireType::C4:
      return {WeaponClass::C4, -1};
    case FireType::Dual:
      return {WeaponClass::Elite, -1};
    case FireType::m246:
      return {WeaponClass::M246, -1};
    case FireType::Shotgun:
      return {WeaponClass::ShotGun, -1};
    case FireType::Pistol:
    case FireType::MachinePistol:
      return {WeaponClass::Pistol, -1};
    case FireType::MachineGun:
    case FireType::SniperRifle:
    case FireType::SniperRifleAuto:
      break;
  }
  return {WeaponClass::Normal, -1};
}

// Sideways movement needs a forward value too: CalculatePlayerSpeed copies the strafe into it, so
// strafe 0.5 with no forward step arrives as forward 0.5 and selects walk_front_left. A stance
// lacking either side clip walks with walk_front.
ClipPtr SoldierAnimation::ChooseLowerClip(const AnimationSet& stance, bool moving, float forward, float strafe) {
  if (!moving || std::fabs(forward) <= 0.2f) return stance.idle;
  const bool sides = stance.walk_front_left && stance.walk_front_right;
  if (sides && strafe > 0.3f) return stance.walk_front_left;
  if (sides && strafe < -0.3f) return stance.walk_front_right;
  return stance.walk_front;
}

WeaponAnimationSet& SoldierAnimation::SetOf(WeaponClass c) {
  switch (c) {
    case WeaponClass::Knife:
      return knifeSet;
    case WeaponClass::Bomb:
      return bombSet;
    case WeaponClass::C4:
      return C4Set;
    case WeaponClass::Elite:
      return eliteSet;
    case WeaponClass::M246:
      return m246Set;
    case WeaponClass::ShotGun:
      return ShotGunSet;
    case WeaponClass::Pistol:
      return pistolSet;
    case WeaponClass::Normal:
      break;
  }
  return normalSet;
}

engine::Animation* SoldierAnimation::Player() {
  if (!soldierAnimationComponent) soldierAnimationComponent = GetComponent<engine::Animation>();
  return soldierAnimationComponent;
}

// True guarantees that GetState(clip->name) finds a state. Clips are told apart by name alone, so
// two different clips of one name would share the first one's state.
bool SoldierAnimation::Ensure(const ClipPtr& clip) {
  engine::Animation* a = Player();
  if (!clip || !a) return false;
  if (!a->GetState(clip->name)) a->AddClip(clip, clip->name);
  return true;
}

void SoldierAnimation::Setup() {
  engine::Animation* a = Player();
  if (a) {
    a->playAutomatically = false;
    auto state = [&](const ClipPtr& c) { return Ensure(c) ? a->GetState(c->name) : nullptr; };
    for (WeaponAnimationSet* set :
         {&normalSet, &ShotGunSet, &pistolSet, &knifeSet, &bombSet, &eliteSet, &m246Set, &C4Set}) {
      if (!set->idle || !set->fire) continue;
      auto* idle = state(set->idle);
      auto* fire = state(set->fire);
      idle->wrapMode = engine::WrapMode::Loop;
      idle->layer = kUpperIdleLayer;
      fire->wrapMode = engine::WrapMode::Once;
      fire->layer = kFireLayer;
      if (spine2) {
        idle->AddMixingTransform(*spine2);
        fire->AddMixingTransform(*spine2);
      }
    }
    for (AnimationSet* set : {&standingSet, &crouchSet})
      for (const ClipPtr* c : {&set->idle, &set->walk_front, &set->walk_front_left, &set->walk_front_right})
        if (auto* s = state(*c)) s->wrapMode = engine::WrapMode::Loop;
    for (const ClipPtr* c : {&reload, &ShotGunSet.ReloadT, &pistolSet.ReloadT, &eliteSet.ReloadT, &m246Set.ReloadT})
      if (auto* s = state(*c)) {
        s->wrapMode = engine::WrapMode::Once;
        s->layer = kReloadLayer;
      }
    if (auto* s = state(jumpPose)) s->wrapMode = engine::WrapMode::Loop;
    for (const ClipPtr& c : killedFalls)
      if (auto* s = state(c)) s->wrapMode = engine::WrapMode::Once;
  }
  movementState = 1;
  if (a && standingSet.idle && Ensure(standingSet.idle)) {
    a->GetState(standingSet.idle->name)->time = 0;
    a->Sample();
  }
  lastPosition = transform().position();
  Invoke(kRestPoseTask, kSpeedPeriod, [this] { RecalculateBoneRotations(); });
  InvokeRepeating(kSpeedTask, 0, kSpeedPeriod, [this] { CalculatePlayerSpeed(); });
  doneSetup = true;
}

// Stores, for each spine joint, the look rotation towards a point ahead of the camera together
// with the joint's own rotation at that moment. LateUpdate later applies only the change between
// that look rotation and the current one.
void SoldierAnimation::RecalculateBoneRotations() {
  if (!gameObject().activeInHierarchy() || !playerWeapons || !spine1 || !spine2) return;
  const engine::Transform* cam = playerNetwork ? playerNetwork->weaponCamera : nullptr;
  const Vector3 f = transform().forward();
  const Vector3 c = cam ? cam->position() : transform().position();
  const Vector3 up = spine1->position() - spine2->position();
  startParentRotationQ = Quaternion::LookRotation(c + f * 1 - spine1->position(), up);
  startChildRotationQ = spine1->rotation();
  startParentRotationQ2 = Quaternion::LookRotation(c + f * 5 - spine2->position(), up);
  startChildRotationQ2 = spine2->rotation();
}

void SoldierAnimation::CalculatePlayerSpeed() {
  if (!isMoving) {
    speed = 0;
    velocity = Vector3::zero();
    forwardSpeed = strafeSpeed = 0;
    return;
  }
  const float dt = app().time.deltaTime;
  const Vector3 d = transform().position() - lastPosition;
  if (dt > 0) {
    velocity = d / dt;
    speed = d.magnitude() / dt;
  }
  lastPosition = transform().position();
  if (speed > 0) {
    const Vector3 local = transform().InverseTransformDirection(d);
    // These are doubled local distances per sample, not speeds per second: 0.25 forward gives 0.5,
    // and 0.2 towards local -x gives strafe +0.4, so positive strafe is to the left.
    forwardSpeed = 2 * local.z;
    strafeSpeed = -2 * local.x;
    // A nearly pure sidestep borrows its strafe as forward speed; otherwise ChooseLowerClip would
    // return idle for it.
    if (std::fabs(strafeSpeed) > 0.3f && std::fabs(forwardSpeed) < 0.2f) forwardSpeed = std::fabs(strafeSpeed);
  }
}

void SoldierAnimation::LateUpdate() {
  if (isKilled || !playerWeapons || !doneSetup) {
    PoseBody();
    return;
  }
  engine::Animation* a = Player();
  // 1. The weapon class.
  const FPSWeapon* w = playerWeapons->currentSelectedWeapon;
  if (w && w != previousSelectedWeapon && w->wSettings) {
    const WeaponChoice choice = ChooseWeaponSet(w->wSettings->fireType);
    WeaponAnimationSet& set = SetOf(choice.set);
    if (set.idle) {
      currentWeaponAnimationSet = set;
      if (a && Ensure(set.idle)) {
        if (choice.idleSpeed >= 0) a->GetState(set.idle->name)->speed = choice.idleSpeed;
        a->Play(set.idle->name);
      }
    } else {
      currentWeaponAnimationSet = normalSet;
    }
    previousSelectedWeapon = w;
  }
  // 2. The stance.
  if (movementState == 0 || movementState == 1) {
    currentAnimationSet = standingSet;
  } else if (movementState == 2) {
    if (currentAnimationSet.idle != crouchSet.idle && a && Ensure(crouchSet.idle))
      a->GetState(crouchSet.idle->name)->speed = kCrouchIdleSpeed;
    currentAnimationSet = crouchSet;
  }
  // 3. The lower-body clip.
  if (movementState == 3) {
    currentAnimationToPlay = jumpPose;
  } else {
    currentAnimationToPlay = ChooseLowerClip(currentAnimationSet, isMoving, forwardSpeed, strafeSpeed);
    if (currentAnimationToPlay && currentAnimationToPlay != currentAnimationSet.idle) {
      currentWalkAnimation = currentAnimationToPlay;
      if (a && Ensure(currentWalkAnimation)) {
        auto* s = a->GetState(currentWalkAnimation->name);
        if (s->speed != forwardSpeed) s->speed = forwardSpeed;
      }
    }
  }
  // 4. Cross-fade when the clip changed.
  if (currentAnimationToPlay != previousAnimationPlayed && a && Ensure(currentAnimationToPlay)) {
    a->CrossFade(currentAnimationToPlay->name);
    previousAnimationPlayed = currentAnimationToPlay;
  }
  // Has to come before the aim and the flinch, because it resets the local rotations of both spine
  // joints.
  PoseBody();
  // 5. Spine aim, once the rest pose is known.
  const engine::Transform* cam = playerNetwork ? playerNetwork->weaponCamera : nullptr;
  if (spine1 && spine2 && cam && Quaternion::Dot(startParentRotationQ, Quaternion::identity()) < 0.99999f) {
    const Vector3 f = cam->forward(), c = cam->position();
    const Vector3 up = spine1->position() - spine2->position();
    // The first joint takes 35 percent of the camera's vertical part, the second all of it: a
    // forward y of 0.6 counts as 0.21 here. Multiplying by the inverse of the captured look
    // rotation gives back the captured joint rotation when the two look rotations are equal.
    const Quaternion l1 = Quaternion::LookRotation(c + Vector3(f.x, 0.35f * f.y, f.z) * 2.5f - spine1->position(), up);
    spine1->SetRotation(l1 * Quaternion::Inverse(startParentRotationQ) * startChildRotationQ);
    const Quaternion l2 = Quaternion::LookRotation(c + f * 2.5f - spine2->position(), up);
    spine2->SetRotation(l2 * Quaternion::Inverse(startParentRotationQ2) * startChildRotationQ2);
    referenceRotation = l2;
  }
  // 6. The flinch.
  if (spine2 && (currentHitPosition.x != 0 || currentHitPosition.y != 0)) {
    Vector3 e = spine2->eulerAngles();
    spine2->SetRotation(Quaternion::Euler(e.x + currentHitPosition.x, e.y + currentHitPosition.y, e.z));
  }
}

// Reads the clip states and writes local joint angles; a clip counts only while its state is
// enabled. LateUpdate calls it every frame, dead or alive, and without an Animation component the
// joints stay as they are.
void SoldierAnimation::PoseBody() {
  engine::Animation* a = Player();
  if (!a) return;
  auto playing = [&](const ClipPtr& c) -> engine::AnimationState* {
    if (!c) return nullptr;
    engine::AnimationState* s = a->GetState(c->name);
    return s && s->enabled ? s : nullptr;
  };
  auto turn = [](engine::Transform* t, float pitch, float yaw = 0, float roll = 0) {
    if (t) t->SetLocalRotation(Quaternion::Euler(pitch, yaw, roll));
  };

  // Death: the fall clip tips the whole body over as it plays.
  if (isKilled) {
    ClipPtr fall = previousAnimationPlayed;
    const engine::AnimationState* s = playing(fall);
    // Kill leaves the fall clip in previousAnimationPlayed. When that clip isn't playing, because
    // it has finished or is missing, t is 1 and the body lies flat.
    const float t = s ? std::min(1.0f, Phase(s)) : 1.0f;
    const bool forwards = fall && fall->name.find("front") != std::string::npos;
    const bool crouched = fall && crouchSet.crouchDie && fall == crouchSet.crouchDie;
    if (hips) {
      // Halfway through the fall, t = 0.5, the hips are at 62.5 percent of their height and
      // pitched 42.5 degrees, forwards if the clip's name contains "front" and backwards
      // otherwise.
      hips->SetLocalPosition(Vector3(0, hipsHeight * (1 - 0.75f * t) - (crouched ? kCrouchDrop : 0), 0));
      turn(hips, (forwards ? 85.0f : -85.0f) * t);
    }
    turn(spine1, 0);
    turn(spine2, 0);
    turn(leftArm, -40 * t, 0, 30 * t);
    turn(rightArm, -40 * t, 0, -30 * t);
    turn(leftLeg, 10 * t);
    turn(rightLeg, -10 * t);
    return;
  }

  // Lower body.
  const bool crouching = currentAnimationSet.idle && currentAnimationSet.idle == crouchSet.idle && movementState == 2;
  const bool airborne = playing(jumpPose) && movementState == 3;
  float legL = 0, legR = 0, armSwing = 0, drop = 0;
  if (const engine::AnimationState* walk = playing(currentWalkAnimation);
      walk && currentAnimationToPlay == currentWalkAnimation) {
    // One leg cycle per clip cycle: at phase 0.25 and full weight the legs stand at +32 and -32
    // degrees and the arm swing at 14. The weight makes the swing grow with the cross-fade.
    const float s = std::sin(2 * engine::Mathf::PI * Phase(walk)) * walk->weight;
    legL = kLegSwing * s;
    legR = -kLegSwing * s;
    armSwing = kArmSwing * s;
  }
  if (crouching) {
    drop = kCrouchDrop;
    // Subtracted, so a crouched walk still swings: at the peak above the legs come to -23 and -87
    // degrees.
    legL -= kCrouchKnee;
    legR -= kCrouchKnee;
  }
  if (airborne) {
    legL = -kJumpTuck;
    legR = -kJumpTuck * 0.6f;
  }
  if (hips) {
    hips->SetLocalPosition(Vector3(0, hipsHeight - drop, 0));
    hips->SetLocalRotation(Quaternion::identity());
  }
  turn(leftLeg, legL);
  turn(rightLeg, legR);
  turn(spine1, crouching ? 15.0f : 0.0f);
  turn(spine2, 0);

  // Upper body: the weapon class's hold, with the fire kick, the reload dip and the planting bend.
  float hold = -80, spread = 12;  // rifle: both arms forward to the weapon
  const WeaponAnimationSet& set = currentWeaponAnimationSet;
  if (set.idle && (set.idle == knifeSet.idle || set.idle == bombSet.idle)) {
    hold = -45;
    // A spread of 0 marks a one-handed hold; the left arm then swings free at the end of the
    // method.
    spread = 0;
  } else if (set.idle && (set.idle == pistolSet.idle || set.idle == eliteSet.idle)) {
    hold = -88;
    spread = 6;
  } else if (set.idle && set.idle == C4Set.idle) {
    hold = -30;
    spread = 4;
  }
  float dip = 0;
  if (const engine::AnimationState* f = playing(set.fire)) {
    const float p = Phase(f);
    // Planting bends the arms by up to 60 degrees at mid-clip and back again; a shot kicks by -12
    // degrees at once and eases to 0 as its clip ends.
    dip += set.idle == C4Set.idle ? kPlantDip * std::sin(engine::Mathf::PI * std::min(1.0f, p))
                                  : -kFireKick * (1 - std::min(1.0f, p));
  }
  // Every reload clip is checked, since the playing one depends on the weapon. The sine peaks at
  // half time, taking a rifle hold of -80 to -40, and is back at 0 when the clip ends.
  for (const ClipPtr* c : {&reload, &ShotGunSet.ReloadT, &pistolSet.ReloadT, &eliteSet.ReloadT, &m246Set.ReloadT})
    if (const engine::AnimationState* r = playing(*c)) dip += kReloadDip * std::sin(engine::Mathf::PI * Phase(r));
  turn(rightArm, hold + dip + armSwing, -spread);
  turn(leftArm, spread == 0 ? -armSwing : hold + dip, spread);
}

void SoldierAnimation::PlayFireAnimation() {
  ++fireAnimations;
  engine::Animation* a = Player();
  const ClipPtr fire = currentWeaponAnimationSet.fire;
  if (!a || !Ensure(fire)) return;
  // Rewinding restarts the kick when the previous shot's clip is still playing.
  a->Rewind(fire->name);
  a->Play(fire->name);
}

void SoldierAnimation::PlayFireAnimationC4() {
  ++plantingPoses;
  engine::Animation* a = Player();
  if (!a || !Ensure(C4Set.fire)) return;
  a->Stop(C4Set.fire->name);
  if (Ensure(C4Set.idle)) a->Rewind(C4Set.idle->name);
  a->GetState(C4Set.fire->name)->speed = kPlantSpeed;
  a->Play(C4Set.fire->name);
}

void SoldierAnimation::PlayFireC4Stop() {
  engine::Animation* a = Player();
  if (a && Ensure(C4Set.fire)) a->Stop(C4Set.fire->name);
}

void SoldierAnimation::PlayIdleC4() {
  engine::Animation* a = Player();
  if (!a) return;
  if (Ensure(C4Set.fire)) a->Stop(C4Set.fire->name);
  if (Ensure(C4Set.idle)) {
    a->Rewind(C4Set.idle->name);
    a->Play(C4Set.idle->name);
  }
}

void SoldierAnimation::PlayReloadAnimation(float duration) {
  ++reloadAnimations;
  lastReloadDuration = duration;
  engine::Animation* a = Player();
  const FPSWeapon* w = playerWeapons ? playerWeapons->currentSelectedWeapon : nullptr;
  ClipPtr clip = reload;
  if (w && w->wSettings) {
    switch (w->wSettings->fireType) {
      case FireType::Shotgun:
        clip = ShotGunSet.ReloadT;
        break;
      case FireType::Pistol:
      case FireType::MachinePistol:
        clip = pistolSet.ReloadT;
        break;
      case FireType::Dual:
        clip = eliteSet.ReloadT;
        break;
      case FireType::m246:
        clip = m246Set.ReloadT;
        break;
      default:
        break;
    }
  }
  if (!clip) clip = reload;
  if (!a || !Ensure(clip)) return;
  engine::AnimationState* s = a->GetState(clip->name);
  a->Rewind(clip->name);
  // Fits the clip to the reload time: a 3 s clip over 2 s runs at 1.5. A duration of 0 or less
  // keeps the speed set last.
  if (duration > 0) s->speed = s->length() / duration;
  a->Play(clip->name);
}

void SoldierAnimation::Kill(const ClipPtr& fall) {
  // Set before the early returns, so LateUpdate stops aiming even without a fall clip. Stopping
  // all clips then keeps a hold or reload from playing over the fall.
  isKilled = true;
  engine::Animation* a = Player();
  if (!a) return;
  a->Stop();
  if (!Ensure(fall)) return;
  engine::AnimationState* s = a->GetState(fall->name);
  s->wrapMode = engine::WrapMode::Once;
  a->Play(fall->name);
  previousAnimationPlayed = fall;
}

void SoldierAnimation::PlayKillAnimation() {
  ClipPtr fall;
  if (movementState == 2) {
    fall = crouchSet.crouchDie;
  } else if (killedFalls.size() == 1) {
    fall = killedFalls.front();
  } else if (killedFalls.size() > 1) {
    fall = killedFalls[static_cast<size_t>(app().random.Range(0, static_cast<int>(killedFalls.size()) - 1))];
  }
  // The fall is null when the crouch clip is missing or the list is empty; Kill then only stops
  // the clips and marks the soldier dead.
  Kill(fall);
}

void SoldierAnimation::PlayKillAnimationHead() {
  headShotFall = true;
  Kill(HeadFalls);
}

void SoldierAnimation::DoHitMovement() {
  ++hitMovements;
  hitPosition =
      Vector2(static_cast<float>(app().random.Range(-15, 15)), static_cast<float>(app().random.Range(-15, 15)));
  // A new hit replaces the running flinch but starts from its current offset, so the spine doesn't
  // jump.
  RestartTask(kHitTask, DoHitMovementCoroutine());
}

engine::Task SoldierAnimation::DoHitMovementCoroutine() {
  // Lengths are compared, not directions: for a hit of (9, 12), length 15, starting from rest,
  // this ends once the current offset reaches 14.75.
  while (std::fabs(currentHitPosition.magnitude() - hitPosition.magnitude()) > 0.25f) {
    currentHitPosition = Vector2::Lerp(currentHitPosition, hitPosition, 19 * app().time.deltaTime);
    co_await engine::NextFrame();
  }
  hitPosition = Vector2::zero();
  // The way back is slower, 7 against 19, and stops with at most 0.01 degrees left.
  while (std::fabs(currentHitPosition.magnitude() - hitPosition.magnitude()) > 0.01f) {
    currentHitPosition = Vector2::Lerp(currentHitPosition, hitPosition, 7 * app().time.deltaTime);
    co_await engine::NextFrame();
  }
}
