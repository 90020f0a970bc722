#pragma once
// The own player's movement: walking by the touch stick, slow walk, crouching with the head-room
// test, jumping, gravity, sliding down steep ground, ladders, water, fall tracking and the hard
// landing, and the trigger volumes that matter to the bomb rules. Runs on the own copy only; it
// moves the body through the capsule character controller. Input comes from GameSettings.
#include <array>
#include <functional>

#include "engine/Component.hpp"
#include "engine/Math.hpp"
#include "engine/Object.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/physics/RaycastHit.hpp"

namespace engine {
class CharacterController;
class Collider;
class Transform;
}  // namespace engine

class PlayerNetwork;

class FPSController : public engine::Component {
 public:
  // ---- set in the scene ----
  engine::Transform* firstPersonView = nullptr;  // carries the landing tilt and the crouch height
  engine::Transform* playerCamera = nullptr;     // its forward decides climbing up or down
  float walkSpeed = 9;                           // current ground speed, rewritten every frame
  float runSpeed = 11;                           // compared with walkSpeed for the slow walk
  float crouchSpeed = 4;                         // kept for the editor; no rule reads it
  float jumpSpeed = 8;
  float ladderSpeed = 6.5f;
  float gravity = 20;  // units per second squared
  float fallingDamageThreshold = 10;
  bool slideWhenOverSlopeLimit = true;
  float slideSpeed = 12;
  bool airControl = false;

  // ---- state read by others ----
  // 0 walking or standing, 1 slow walk, 2 crouching, 3 airborne, 4 on a ladder.
  int movementState = 0;
  bool isMoving = false;  // body speed above 0.15
  bool isGrounded = false;
  bool isCrouching = false;
  bool C4tg = false;       // inside a bomb site ("A" or "B")
  bool Diffusetg = false;  // team 1 player inside the planted bomb's volume ("C4")
  bool C4XTG = false;      // team 2 player has picked up the dropped bomb
  bool isSprintingSlowly = false;
  float speed = 0;                          // walking and air-control speed of this frame
  engine::Ref<PlayerNetwork> pn;            // owner entity, set by the networked player
  float fallSlowDown = 1;                   // movement multiplier recovering towards 1 (hard landing, hits)
  engine::Vector3 firstPersonViewRotation;  // landing tilt and view kick in degrees, decays to zero

  // ---- working state ----
  float antiBumpFactor = 0.75f;
  engine::Vector3 moveDirection;                                         // world velocity, units per second
  engine::LayerMask layerMask = engine::Physics::kDefaultRaycastLayers;  // head-room test
  engine::CharacterController* controller = nullptr;
  engine::Transform* myTransform = nullptr;
  engine::RaycastHit hit;  // last ground probe hit
  float fallStartLevel = 0;
  bool falling = false;
  float slideLimit = 0;   // controller slope limit - 0.1 degrees
  float rayDistance = 0;  // controller radius + half its height
  bool sliding = false;
  bool limitDiagonalSpeed = true;
  float inputX = 0, inputY = 0;        // smoothed stick input
  float inputXSet = 0, inputYSet = 0;  // raw stick input of this frame
  float inputModifyFactor = 0;
  engine::Vector3 defaultCamPos;
  float defaultControllerHeight = 0;
  float camHeight = 0;
  engine::Transform* currentLadder = nullptr;
  engine::Vector3 climbingDirection;
  float climbDownThreshold = -0.4f;
  float ladderAngle = 0;
  engine::Vector3 slidingDirection;
  float slidingSpeedTmp = 0;
  float slopeAngle = 0;

  // ---- interface ----
  void AssignLadder(engine::Transform* ladder);
  void RemoveLadder(engine::Transform* ladder);
  // Room to stand up: nothing closer than kStandClearance above the feet.
  bool CanGetUp();
  // A hard landing after a fall of `fallDistance` units.
  void FallingDamageAlert(float fallDistance);
  // Moves the camera to the standing or crouching height over a few frames.
  engine::Task MoveCameraCrouch();

  // The damage report of a fall: 3 per whole unit, as a raw amount, marked as a fall.
  static std::array<int, 3> FallDamage(float fallDistance);
  // Ground speed with the active weapon of that fire type.
  static float WeaponWalkSpeed(int fireType);

  // Where a hard landing's damage report goes; empty sends it to the owner's ApplyDamage.
  std::function<void(const std::array<int, 3>&)> damageSink;

  static constexpr const char* kCrouchTask = "MoveCameraCrouch";
  static constexpr float kStandClearance = 2.3f;
  static constexpr float kMovingSpeed = 0.15f;
  static constexpr float kHardLandingSlowDown = 0.35f;
  static constexpr float kHardLandingTilt = 7;
  static constexpr float kStandUpSpeed = 6.75f;
  static constexpr float kCrouchSpeed = 3;  // crouching and wading
  static constexpr int kOwnPlayerLayer = 2, kIgnoredLayer = 8;
  static constexpr int kFallBodyPart = -35, kFallDirection = -1;

  // ---- engine hooks ----
  void Start() override;
  void FixedUpdate() override;
  void Update() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;

 private:
  // Fire type of the owner's active weapon, or -1 when none is active.
  int ActiveWeaponFireType() const;
  void StandUp();
  void RestartCrouchTask();
  void ClimbLadder(bool menuOpened);

  // The ladder's object, so that a ladder destroyed unnoticed reads as none.
  engine::Ref<engine::GameObject> ladderObject_;
};
