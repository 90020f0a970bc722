#pragma once
// Turns an object by the look input (GameSettings.input.lookDirection), scaled by the sensitivity setting
// and by the zoom. Three roles: on the player body it turns left and right (MouseX), on the camera
// node it tilts up and down (MouseY), and on the round controller's spectator camera it orbits a
// target at a fixed distance (MouseOrbit).
#include "engine/Component.hpp"
#include "engine/GameObject.hpp"
#include "engine/Math.hpp"
#include "engine/Object.hpp"

class FPSMouseLook : public engine::Component {
 public:
  enum class RotationAxes { MouseX = 0, MouseY = 1, MouseOrbit = 2 };

  RotationAxes axes = RotationAxes::MouseX;
  // Orbit target, held weakly: a target that is destroyed reads as none.
  engine::Ref<engine::GameObject> target;
  float currentSensitivityX = 1.5f, currentSensitivityY = 1.5f;  // last taken from the settings
  float sensitivityX = 1.5f, sensitivityY = 1.5f;                // in use this frame, zoom applied
  float minimumY = -60, maximumY = 60;                           // pitch limits, degrees
  float rotationX = 0, rotationY = 0;                            // accumulated yaw and pitch, degrees
  float minimumX = -360, maximumX = 360;                         // yaw limits, degrees
  engine::Quaternion originalRotation;                           // local rotation at start
  bool doingRecoil = false;
  float recoilAmount = 0.15f;  // degrees of one kick
  float tempRecoil = 0;        // recoil applied so far
  float distance = 5;          // orbit radius
  bool reachedTarget = false;  // the orbit camera has arrived at its target

  // With a target to orbit it; with none to look from where the camera stands.
  void AssignTarget(engine::Transform* newTarget);
  // `angle` brought back into -360 ... 360 by one turn, then clamped into [min, max].
  static float ClampAngle(float angle, float min, float max);
  // A smooth upward kick.
  void Recoil();
  engine::Task SmoothRecoil();
  engine::Task MoveToTarget();

  static constexpr const char* kRecoilTask = "SmoothRecoil";
  static constexpr const char* kMoveToTargetTask = "MoveToTarget";
  static constexpr float kMoveToTargetSpeed = 79;  // units per second
  static constexpr float kArrivedDistance = 0.1f;
  static constexpr float kOrbitPitch = 25;  // pitch when a new target is assigned

  // ---- engine hooks ----
  void Start() override;
  void LateUpdate() override;
};
