#pragma once
// The network face of one player object. The object exists once on every client of the room: the
// owner's controllable copy and a remote copy everywhere else. This component sets the object up
// for its role, streams the owner's position, aim, weapon, firing and movement state, rebuilds
// smooth motion on remote copies from a buffer of timed snapshots, keeps the team look, name tag
// and step sounds, and carries the remote calls of shooting, reloading, damage and death.
//
// Files: PlayerNetwork.cpp (set-up, stream, interpolation, frame), PlayerNetworkDamage.cpp (hits,
// damage, death).
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.hpp"
#include "engine/Math.hpp"
#include "engine/Object.hpp"
#include "match/Wire.hpp"
#include "platform/rooms/RoomCallbacks.hpp"
#include "platform/rooms/RoomValues.hpp"

namespace engine {
class AudioSource;
class Camera;
class Collider;
class GameObject;
class Transform;
struct AudioClip;
namespace ui {
class Text;
}
}  // namespace engine
namespace platform {
class NetworkView;
class RoomClient;
}  // namespace platform

class SoldierAnimation;
class PlayerWeapons;
class FPSController;
class FPSMouseLook;
class RoomController;

class PlayerNetwork : public engine::Component, public platform::RoomCallbacks {
 public:
  using Clip = std::shared_ptr<const engine::AudioClip>;

  // One received snapshot. The rotation is carried for the record's shape and stays all zeros.
  struct State {
    double timestamp = 0;  // room-service clock time at which the owner sent it
    engine::Vector3 pos;
    engine::Quaternion rot{0, 0, 0, 0};
  };
  static constexpr int kBufferSize = 20;

  // ---- set in the template ----
  SoldierAnimation* soldierAnimation = nullptr;
  engine::GameObject* Counter = nullptr;  // team A model
  engine::GameObject* Teror = nullptr;    // team B model
  PlayerWeapons* playerWeapons = nullptr;
  engine::GameObject* firstPersonView = nullptr;
  engine::GameObject* thirdPersonView = nullptr;  // the body other players see
  engine::GameObject* CounterBox = nullptr;
  engine::GameObject* C4Box = nullptr;
  std::string C4Box4;  // template of the box dropped at the carrier's death
  engine::Transform* ThrowPoint = nullptr;
  float ForwardThrowForce = 0, UpwardThrowForce = 0;
  engine::Transform* nameLabelTransform = nullptr;
  engine::ui::Text* nameLabel = nullptr;
  engine::ui::Text* nameLabelShadow = nullptr;
  engine::AudioSource* playerAudio = nullptr;
  engine::AudioSource* walkingAudio = nullptr;
  Clip hitSound;
  std::vector<Clip> walkingSounds, ladderSounds;
  std::vector<engine::Collider*> headHitBoxes, torsoHitBoxes, limbsHitBoxes;
  engine::Transform* weaponCamera = nullptr;  // the first-person camera node (aimed at on remote copies)
  engine::Component* rs = nullptr;            // radar
  engine::Component* fbes = nullptr;          // flash effect

  // ---- working state ----
  engine::Vector3 playerPos, aimPos, smoothAimPos;
  float positionSmoother = 17.5f;
  float d = 0;
  FPSController* fpsController = nullptr;
  FPSMouseLook* localMouseLook = nullptr;
  FPSMouseLook* cameraMouseLook = nullptr;
  engine::Transform* thisT = nullptr;
  int playerID = 0;           // the owner's player number in the room
  bool playerKilled = false;  // this player is dead
  int KillSay = 1;            // kill-streak counter
  std::string TeamName;       // "CT", "T", or "" before
  std::string MeName;         // the owner's player name
  int currentWeaponIndex = -1, previousWeaponIndex = -1;
  bool isFiringRemote = false;
  wire::Team playerTeam = wire::Team::None;  // the owner's "Team"
  engine::Ref<engine::Camera> mainCamera;
  engine::Transform* mainCameraT = nullptr;
  engine::Vector3 screenPos;
  float offset = 0;
  std::string lastWeaponName;
  int lastBodyPart = -1;
  int allPlayer = 0;
  double interpolationBackTime = 0.37;
  std::array<State, kBufferSize> m_BufferedState{};
  int m_TimestampCount = 0;
  int movementStateLocal = -1, receivedMovementState = -1;
  float stepLength = 0;

  // ---- remote calls of shooting, reloading and planting (sending and receiving side) ----
  void FireSingleRemote();
  void FireRemoteRPC();
  void FireSingleRemoteC4Fire();
  void FireRemoteRPCC4Fire();
  void FireSingleRemoteC4Idle();
  void FireRemoteRPCC4Idle();
  void DoReload();
  void DoReloadRemote();

  // ---- bomb and round calls ----
  void DiffuseC4();
  void DiffuseC4Now();
  void WonCounter();
  void WonTeror();
  void WonCT();
  void WonT();
  void BoxC4Fire();

  // ---- damage and death ----
  // Reports a hit on this player: {weapon index or -raw damage, body part (-35 a fall), direction}.
  void ApplyDamage(const std::array<int, 3>& values);
  void DamageRemote(platform::IntArray values, int32_t attacker, const platform::MessageInfo& info);
  int GetDMG(int weaponIndex, int bodyPart) const;
  void BombDmg(int killerID);
  void BombDmgLong(int killerID);
  void C4Dmg();
  void C4DmgLong();
  void KillPlayer(int32_t killer, const platform::MessageInfo& info);
  void PlayHitSound();

  // Where a remote copy stands at room time `t`, from `count` snapshots held newest first.
  static engine::Vector3 Interpolate(const std::array<State, kBufferSize>& buffer, int count, double t);

  bool isMine() const;
  // Does the step-sound rule see movement now?
  bool IsMovingForSteps() const;

  // Fixed numbers of the rules.
  static constexpr float kShieldSeconds = 5;
  static constexpr float kMoveOnSeconds = 5;
  static constexpr float kMovingDistance = 0.1f;
  static constexpr float kNameTagHeight = 2.6f;
  static constexpr float kNameTagDistanceScale = 50;
  static constexpr float kFirstStepDelay = 0.09f;
  static constexpr int kFallBodyPart = -35;
  static constexpr int kFullHealth = 100;
  static constexpr int kBlastInner = 101, kBlastOuter = 33;
  static constexpr const char* kShieldTask = "ShieldOnNow";
  static constexpr const char* kMoveOnTask = "MoveON";
  static constexpr const char* kStepInvoke = "NextStep";

  // ---- engine and room-service hooks ----
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnSerializeView(platform::RoomStream& stream, const platform::MessageInfo& info) override;

 private:
  engine::Task ShieldOnNow();
  engine::Task MoveON();
  void UpdateTeamLooks();
  void InterpolatePosition();
  void PlaceNameTag();
  void RestartStepSounds();
  void PlayStep();
  void ReceiveSnapshot(double timestamp);
  // The shared part of the four explosion operations.
  void ExplosionDamage(int damage, int killer, const char* weaponName, bool setLastHit);
  void ShowOwnHit(int direction);
  void MasterApplyDamage(int damage, int killer);

  platform::RoomClient* Client() const;
  RoomController* Rc() const;
  bool IsLocalPlayer(int actor) const;

  platform::NetworkView* view_ = nullptr;
  std::optional<int> writtenHP_;  // the master's last "PlayerHP" write for this life
};
