#pragma once
// Camera look controller. The round controller only points its spectator camera's instance at a
// target (or at none); turning by the look input comes with the camera layer itself.
#include "engine/GameObject.hpp"

class FPSMouseLook : public engine::Component {
 public:
  enum class RotationAxes { MouseX = 0, MouseY = 1, MouseOrbit = 2 };

  RotationAxes axes = RotationAxes::MouseX;
  // Orbit target, held weakly: a target that is destroyed reads as none.
  engine::Ref<engine::GameObject> target;

  // With a target to orbit it; with none to look from where the camera stands.
  void AssignTarget(engine::Transform* newTarget) {
    target = newTarget ? engine::Ref<engine::GameObject>(newTarget->gameObject()) : engine::Ref<engine::GameObject>();
  }
};
