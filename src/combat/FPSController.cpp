/*
 * Turns stick input, taps and trigger contacts into one velocity, moveDirection, and moves the
 * character controller by it once per frame. FixedUpdate probes the ground and leaves the slope
 * for Update, which smooths the input, picks the ladder, ground or air branch and then calls Move.
 * The grounded result of that Move steers the next frame's branch and the next probe. Trigger
 * volumes change the ladder, the water values and the bomb flags between frames, so Update reads
 * them afresh. Start must have run first, because without its cached controller and transform
 * Update does nothing.
 */
#include "combat/FPSController.hpp"

#include <cmath>

#include "combat/LadderScript.hpp"
#include "engine/App.hpp"
#include "engine/Format.hpp"
#include "engine/physics/CharacterController.hpp"
#include "engine/physics/Collider.hpp"
#include "match/GameSettings.hpp"
#include "match/Wire.hpp"
#include "match/modes/GameMode.hpp"
#include "player/PlayerNetwork.hpp"

using engine::Mathf;
using engine::Quaternion;
using engine::Vector3;

namespace {

constexpr int kKnifeFireType = 4;
constexpr int kLightMachineGunFireType = 9;

}  // namespace

std::array<int, 3> FPSController::FallDamage(float fallDistance) {
  // Whole units fallen: 12.7 units are 36 damage. (Bounded, so that the conversion stays defined.)
  const int units = static_cast<int>(Mathf::Clamp(fallDistance, 0.0f, 1e6f));
  // The amount is sent negative; the cap of 1e6 units gives -3,000,000, which still fits an int.
  return {-3 * units, kFallBodyPart, kFallDirection};
}

float FPSController::WeaponWalkSpeed(int fireType) {
  if (fireType == kKnifeFireType) return 7.1f;
  if (fireType == kLightMachineGunFireType) return 6;
  return 6.75f;
}

int FPSController::ActiveWeaponFireType() const {
  // The weapon inventory answers this once it exists; without it no weapon is ever active.
  return -1;
}

void FPSController::Start() {
  controller = GetComponent<engine::CharacterController>();
  myTransform = &transform();
  speed = walkSpeed;
  if (controller) {
    rayDistance = controller->radius() + controller->height() * 0.5f;
    // The margin makes ground at exactly the slope limit count as sliding: a limit of 45 degrees
    // slides from just above 44.9.
    slideLimit = controller->slopeLimit() - 0.1f;
    defaultControllerHeight = controller->height();
  }
  if (firstPersonView) defaultCamPos = firstPersonView->localPosition();
  isMoving = false;
  firstPersonViewRotation = Vector3::zero();
  C4tg = Diffusetg = C4XTG = false;
}

void FPSController::FixedUpdate() {
  // In the air the last hit and slopeAngle are kept, so Update must use them only while grounded.
  if (!isGrounded || !myTransform) return;
  if (engine::Physics::Raycast(myTransform->position(), Vector3::down(), hit, rayDistance)) {
    slopeAngle = Vector3::Angle(hit.normal, Vector3::up());
    sliding = slopeAngle > slideLimit;
  } else {
    sliding = false;
  }
}

void FPSController::Update() {
  if (!controller || !myTransform) return;
  GameSettings& gs = GameSettings::Get();
  const float dt = app().time.deltaTime;

  engine::Physics::IgnoreLayerCollision(kOwnPlayerLayer, kIgnoredLayer);

  // A dead player's input is ignored, but the Move at the end still runs, so the body glides to a
  // stop or keeps falling.
  if (pn && pn->playerKilled) {
    if (isGrounded)
      moveDirection = Vector3::Lerp(moveDirection, Vector3::zero(), 1.5f * dt);
    else
      moveDirection.y -= gravity * dt;
  } else {
    // kCrouchSpeed doubles as the mark for crouching or wading, which a weapon's speed must not
    // overwrite. The exact float comparison works because the same constant is assigned.
    if (walkSpeed != kCrouchSpeed)
      if (int type = ActiveWeaponFireType(); type >= 0) walkSpeed = WeaponWalkSpeed(type);

    if (gs.menuOpened) {
      inputXSet = inputYSet = 0;
    } else {
      // In bomb rounds the stick does nothing until the round start lets players move.
      if (!modes::Find(gs.currentGameMode).bombRounds() || gs.MoveOn) {
        inputXSet = gs.input.moveDirection.x;
        inputYSet = gs.input.moveDirection.y;
      }
      // This changes only the reported state, since speed is walkSpeed either way. It needs
      // runSpeed below walkSpeed, so the defaults of 11 and 9 never give a slow walk.
      isSprintingSlowly = std::fabs(inputXSet) < 0.5f && std::fabs(inputYSet) < 0.5f && runSpeed < walkSpeed;
      movementState = isSprintingSlowly ? 1 : 0;
      speed = walkSpeed;
    }

    // The share of the gap closed grows with dt: at 60 frames per second it is about 0.32 per
    // frame.
    inputY = Mathf::Lerp(inputY, inputYSet, 19 * dt);
    inputX = Mathf::Lerp(inputX, inputXSet, 19 * dt);
    // Full stick on both axes has length 1.41; times 0.75 that is 1.06, close to straight walking.
    const float diagonal = inputXSet != 0 && inputYSet != 0 && limitDiagonalSpeed ? 0.75f : 1.0f;
    inputModifyFactor = Mathf::Lerp(inputModifyFactor, diagonal, 19 * dt);
    fallSlowDown = Mathf::Lerp(fallSlowDown, 1, 5 * dt);
    // The product is stored back, so the next frame's smoothing starts from the slowed value.
    inputModifyFactor *= fallSlowDown;

    firstPersonViewRotation = Vector3::Lerp(firstPersonViewRotation, Vector3::zero(), 5 * dt);
    // This overwrites the local rotation every frame, so a view kick has to go through
    // firstPersonViewRotation to last.
    if (firstPersonView) firstPersonView->SetLocalRotation(Quaternion::Euler(firstPersonViewRotation));

    // Must come before the branch below, which would otherwise follow a raw pointer into a
    // destroyed ladder.
    if (currentLadder && !ladderObject_) currentLadder = nullptr;
    if (currentLadder) {
      ClimbLadder(gs.menuOpened);
    } else {
      const float height = myTransform->position().y;
      if (isGrounded) {
        if (falling) {
          falling = false;
          // With the default threshold of 10, leaving the ground at 20 and landing at 7.3 reports
          // a fall of 12.7, while landing at 10.5 reports nothing.
          if (height < fallStartLevel - fallingDamageThreshold) FallingDamageAlert(fallStartLevel - height);
        }
        if (sliding && slideWhenOverSlopeLimit) {
          const Vector3 n = hit.normal;
          // Flipping the normal's y points it downhill, and removing its part along the normal
          // lays it on the surface. For n = (0.6, 0.8, 0) the result is (0.8, -0.6, 0).
          // slidingDirection keeps the unprojected vector for the glide afterwards.
          slidingDirection = moveDirection = Vector3(n.x, -n.y, n.z);
          moveDirection = (moveDirection - n * Vector3::Dot(moveDirection, n)).normalized();
          // Steeper ground speeds up faster: at 60 degrees the rate is 0.9 per second.
          slidingSpeedTmp = Mathf::Lerp(slidingSpeedTmp, slideSpeed, dt * slopeAngle * 0.015f);
          moveDirection *= slidingSpeedTmp;
        } else {
          // The downward part keeps the capsule pressed to the ground on descents, so isGrounded
          // does not flicker; at speed 6.75 it is about 5 units per second. What is left of a
          // slide is added and fades out.
          moveDirection = myTransform->TransformDirection(
                              Vector3(inputX * inputModifyFactor, -antiBumpFactor, inputModifyFactor * inputY)) *
                              speed +
                          slidingDirection * slidingSpeedTmp;
          slidingDirection = Vector3::Lerp(slidingDirection, Vector3::zero(), 1.5f * dt);
          slidingSpeedTmp = Mathf::Lerp(slidingSpeedTmp, 0, 1.5f * dt);
        }

        if (gs.input.mobileCrounch && !gs.menuOpened) {
          if (!isCrouching) {
            isCrouching = true;
            RestartCrouchTask();
          } else if (CanGetUp()) {
            StandUp();
          }
        }
        if (isCrouching) {
          movementState = 2;
          // Takes effect on the next frame, because speed was already copied from walkSpeed above.
          walkSpeed = kCrouchSpeed;
        }
        // Cleared even with the menu open, so a tap made there is dropped rather than carried out
        // later.
        gs.input.mobileCrounch = false;

        if (gs.input.mobileJumping && !gs.menuOpened) {
          // A jump while crouched only stands the player up. With the default speed 8 and gravity
          // 20 a standing jump rises about 1.6 units.
          if (!isCrouching)
            moveDirection.y = jumpSpeed;
          else if (CanGetUp())
            StandUp();
        }
        gs.input.mobileJumping = false;
      } else {
        if (!falling) {
          falling = true;
          // This is the height of the first airborne frame, not the peak, so the rise of a jump
          // does not add to the fall.
          fallStartLevel = height;
        }
        // Without air control the horizontal velocity from take-off is simply kept.
        if (airControl) {
          moveDirection = myTransform->TransformDirection(
              Vector3(inputX * speed * inputModifyFactor, moveDirection.y, inputY * speed * inputModifyFactor));
        }
        movementState = 3;
      }
      moveDirection.y -= gravity * dt;
    }
  }

  // moveDirection is a velocity, so it is scaled by dt only here.
  engine::CollisionFlags flags = controller->Move(moveDirection * dt);
  isGrounded = engine::Any(flags & engine::CollisionFlags::Below);
  isMoving = controller->velocity().magnitude() > kMovingSpeed;
}

void FPSController::ClimbLadder(bool menuOpened) {
  // The fall starts afresh every frame on a ladder, so that no climb ends in fall damage.
  falling = true;
  fallStartLevel = myTransform->position().y;

  // With the menu open the stick reads zero, so the climber coasts to a stop as on the ground.
  const bool lookingUp = !playerCamera || playerCamera->forward().y > climbDownThreshold;
  // A camera pitched more than about 24 degrees down (forward.y at or below -0.4) reverses the
  // stick, so pushing forward climbs down. A missing camera counts as looking up.
  Vector3 v = climbingDirection * inputY * ladderSpeed * inputModifyFactor * (lookingUp ? 1.0f : -1.0f);
  Vector3 local(inputModifyFactor * inputX * ladderSpeed / 1.75f, v.y,
                inputModifyFactor * ladderSpeed * inputY / 1.75f);
  moveDirection = currentLadder->TransformDirection(local);

  if (!menuOpened) {
    // The angle is measured against the direction from ladder to player, so facing the ladder
    // gives nearly 180.
    ladderAngle = Vector3::Angle(myTransform->position() - currentLadder->position(), myTransform->forward());
    // RemoveLadder clears currentLadder, yet the jump below still needs the ladder's transform.
    engine::Transform* ladder = currentLadder;
    if (ladderAngle < 90) RemoveLadder(ladder);  // facing away from the ladder lets go of it
    const engine::KeyCode jumpKey = GameSettings::Get().playerKeys[12];
    if (app().input.GetKeyDown(jumpKey)) {
      moveDirection = ladder->TransformDirection(Vector3(moveDirection.x, jumpSpeed, -3.5f));
      RemoveLadder(ladder);
    }
  }
  movementState = 4;
}

// Does not test the head room itself; callers must ask CanGetUp first.
void FPSController::StandUp() {
  isCrouching = false;
  walkSpeed = kStandUpSpeed;
  movementState = 0;
  RestartCrouchTask();
}

void FPSController::RestartCrouchTask() { RestartTask(kCrouchTask, MoveCameraCrouch()); }

engine::Task FPSController::MoveCameraCrouch() {
  if (controller) {
    const float h = isCrouching ? defaultControllerHeight / 1.5f : defaultControllerHeight;
    controller->SetHeight(h);
    // Half the height as centre keeps the capsule's base in place: a default of 1.8 crouches to
    // 1.2 with its centre at 0.6.
    controller->SetCenter(Vector3(0, h * 0.5f, 0));
  }
  camHeight = isCrouching ? defaultCamPos.y / 1.5f : defaultCamPos.y;
  if (!firstPersonView) co_return;
  // The capsule changes at once and only the camera eases. Lerp closes a fraction of the gap each
  // time, so the loop needs a tolerance to end.
  while (std::fabs(camHeight - firstPersonView->localPosition().y) > 0.01f) {
    firstPersonView->SetLocalPosition(Vector3::Lerp(firstPersonView->localPosition(),
                                                    Vector3(defaultCamPos.x, camHeight, defaultCamPos.z),
                                                    11 * app().time.deltaTime));
    co_await engine::NextFrame();
  }
}

bool FPSController::CanGetUp() {
  const float radius = controller ? controller->radius() : 0.5f;
  const Vector3 from = myTransform ? myTransform->position() : transform().position();
  engine::RaycastHit headHit;
  // The sphere is slightly wider than the capsule, so a ceiling edge just beside the head also
  // blocks standing. rayDistance dates from Start, so crouching does not shorten the test.
  if (!engine::Physics::SphereCast(from, radius + 0.05f, Vector3::up(), headHit, rayDistance, layerMask)) return true;
  return Vector3::Distance(headHit.point, from) >= kStandClearance;
}

void FPSController::FallingDamageAlert(float fallDistance) {
  app().log.Info("Ouch! Fell " + engine::ShortFloat(fallDistance) + " units!");
  fallSlowDown = kHardLandingSlowDown;
  firstPersonViewRotation.z = kHardLandingTilt;
  const std::array<int, 3> values = FallDamage(fallDistance);
  // A set damageSink replaces the owner's ApplyDamage; the two are never both called.
  if (damageSink)
    damageSink(values);
  else if (pn)
    pn->ApplyDamage(values);
}

void FPSController::AssignLadder(engine::Transform* ladder) {
  currentLadder = ladder;
  if (!ladder) {
    ladderObject_.reset();
    return;
  }
  ladderObject_ = engine::Ref<engine::GameObject>(ladder->gameObject());
  climbingDirection = ladder->up();
}

void FPSController::RemoveLadder(engine::Transform* ladder) {
  // With overlapping ladders, entering the second and then leaving the first must not drop the
  // second.
  if (currentLadder != ladder) return;
  currentLadder = nullptr;
  ladderObject_.reset();
}

void FPSController::OnTriggerEnter(engine::Collider& other) {
  GameSettings& gs = GameSettings::Get();
  if (other.CompareTag("Ladder")) {
    if (auto* ladder = other.GetComponent<LadderScript>()) AssignLadder(ladder->thisT);
  } else if (other.CompareTag("Sea")) {
    // OnTriggerExit puts back fixed numbers, not saved ones, so a change to the normal gravity or
    // jump speed must be made there too.
    gravity = 4.5f;
    walkSpeed = kCrouchSpeed;
    jumpSpeed = 5;
  } else if (other.CompareTag("A") || other.CompareTag("B")) {
    C4tg = true;
  } else if (other.CompareTag("C4")) {
    if (pn && pn->playerTeam == wire::Team::A) Diffusetg = true;
  } else if (other.CompareTag("C4Box")) {
    // Only a living team B player whose name is not in C4Who picks up the box.
    if (pn && !pn->playerKilled && pn->playerTeam == wire::Team::B && pn->MeName != gs.C4Who) {
      C4XTG = true;
      if (engine::GameObject* box = app().Find(wire::object::C4Box)) engine::Destroy(box);
    }
  }
}

void FPSController::OnTriggerExit(engine::Collider& other) {
  if (other.CompareTag("Ladder")) {
    if (auto* ladder = other.GetComponent<LadderScript>()) RemoveLadder(ladder->thisT);
  } else if (other.CompareTag("Sea")) {
    gravity = 20;
    jumpSpeed = 8;
    walkSpeed = isCrouching ? kCrouchSpeed : kStandUpSpeed;
  } else if (other.CompareTag("A") || other.CompareTag("B")) {
    C4tg = false;
  } else if (other.CompareTag("C4")) {
    if (pn && pn->playerTeam == wire::Team::A) Diffusetg = false;
  }
}
