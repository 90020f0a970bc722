/*
 * Turns look input into yaw, pitch or an orbit around a target, depending on axes. LateUpdate
 * applies the accumulated rotationX and rotationY, while AssignTarget and the recoil task change
 * those same angles from outside it. A new target starts a flight towards it, and orbit input
 * waits until reachedTarget is set.
 */
#include "combat/FPSMouseLook.hpp"

#include "engine/App.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "match/GameSettings.hpp"

using engine::Quaternion;
using engine::Vector3;

void FPSMouseLook::Start() {
  if (auto* body = GetComponent<engine::Rigidbody>()) body->SetFreezeRotation(true);
  // The yaw and pitch modes rebuild the rotation from this base each frame, so errors do not add
  // up.
  originalRotation = transform().localRotation();
}

// Takes off one turn at most before clamping: 370 becomes 10, but 800 becomes 440 and ends at max.
float FPSMouseLook::ClampAngle(float angle, float min, float max) {
  if (angle < -360) angle += 360;
  if (angle > 360) angle -= 360;
  return engine::Mathf::Clamp(angle, min, max);
}

void FPSMouseLook::LateUpdate() {
  GameSettings& gs = GameSettings::Get();
  if (gs.menuOpened) return;

  if (currentSensitivityX != gs.mouseSensitivity || currentSensitivityY != gs.mouseSensitivity)
    currentSensitivityX = currentSensitivityY = gs.mouseSensitivity;
  // Zooming in slows the look: a field of view of 30 against a default of 60 halves the
  // sensitivity. defaultFOV must not be zero.
  const float zoom = gs.currentFOV / gs.defaultFOV;
  sensitivityX = currentSensitivityX * zoom;
  sensitivityY = currentSensitivityY * zoom;

  const engine::Vector2 look = gs.input.lookDirection;
  switch (axes) {
    case RotationAxes::MouseX:
      rotationX = ClampAngle(rotationX + look.x * sensitivityX, minimumX, maximumX);
      transform().SetLocalRotation(originalRotation * Quaternion::AngleAxis(rotationX, Vector3::up()));
      break;
    case RotationAxes::MouseY:
      rotationY = ClampAngle(rotationY + look.y * sensitivityY, minimumY, maximumY);
      transform().SetLocalRotation(originalRotation * Quaternion::AngleAxis(-rotationY, Vector3::right()));
      break;
    case RotationAxes::MouseOrbit: {
      engine::GameObject* t = target.get();
      if (!reachedTarget || !t) break;
      rotationX = ClampAngle(rotationX + look.x * sensitivityX, minimumX, maximumX);
      rotationY = ClampAngle(rotationY + look.y * sensitivityY, minimumY, maximumY);
      Quaternion r = Quaternion::Euler(rotationY, rotationX, 0);
      transform().SetRotation(r);
      transform().SetPosition(t->transform().position() + r * Vector3(0, 0, -distance));
      break;
    }
  }
}

void FPSMouseLook::AssignTarget(engine::Transform* newTarget) {
  // Without a target the orbit case does nothing, so the camera stays where it is.
  if (!newTarget) {
    rotationX = transform().eulerAngles().y;
    rotationY = 0;
    target.reset();
    reachedTarget = true;
    return;
  }
  rotationX = newTarget->eulerAngles().y;
  rotationY = kOrbitPitch;
  target = engine::Ref<engine::GameObject>(newTarget->gameObject());
  // Must be cleared before the task starts, since the task sets it again on arrival.
  reachedTarget = false;
  RestartTask(kMoveToTargetTask, MoveToTarget());
}

engine::Task FPSMouseLook::MoveToTarget() {
  const Quaternion r = Quaternion::Euler(rotationY, rotationX, 0);
  transform().SetRotation(r);
  // The offset is fixed for the flight, but the goal is recomputed each frame and follows a moving
  // target. A target lost on the way also ends the flight.
  const Vector3 offset = r * Vector3(0, 0, -distance);
  for (;;) {
    engine::GameObject* t = target.get();
    if (!t) break;
    Vector3 goal = t->transform().position() + offset;
    Vector3 at = transform().position();
    if (Vector3::Distance(at, goal) <= kArrivedDistance) break;
    transform().SetPosition(Vector3::MoveTowards(at, goal, kMoveToTargetSpeed * app().time.deltaTime));
    co_await engine::NextFrame();
  }
  reachedTarget = true;
}

void FPSMouseLook::Recoil() {
  // A kick already running restarts its ramp from zero instead of gaining a second task.
  tempRecoil = 0;
  // A kick stopped with its object (deactivated mid-kick) must not block the next one.
  if (!doingRecoil || !IsTaskRunning(kRecoilTask)) RestartTask(kRecoilTask, SmoothRecoil());
}

engine::Task FPSMouseLook::SmoothRecoil() {
  doingRecoil = true;
  while (tempRecoil < recoilAmount - 0.05f) {
    float factor = tempRecoil >= recoilAmount / 1.5f ? 9.0f : 15.0f;
    tempRecoil = engine::Mathf::Lerp(tempRecoil, recoilAmount, app().time.deltaTime * factor);
    // The growing value is added every frame, so the total kick exceeds recoilAmount, and nothing
    // here takes it back. With recoilAmount 3 the ramp slows from 2 on and stops at 2.95; 0.05 or
    // less gives no kick.
    rotationY += tempRecoil;
    co_await engine::NextFrame();
  }
  doingRecoil = false;
}
