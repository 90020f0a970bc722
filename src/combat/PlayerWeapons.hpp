#pragma once
// The weapon inventory of one player: six lists of weapon entries, the owned entry of each, the
// one active weapon, and on the local player the per-frame turn of the touch flags into weapon
// actions (slot switching, firing, throwing, planting, reloading, aiming) plus the walking bob of
// the weapon holder. Remote copies keep it disabled; their visible weapon is switched and fired
// through the *Remote operations.
#include <vector>

#include "combat/WeaponSet.hpp"
#include "engine/Component.hpp"
#include "engine/Math.hpp"

namespace engine {
class AudioSource;
class Camera;
class Transform;
}  // namespace engine

class FPSController;
class FPSWeapon;
class PlayerNetwork;
class SoldierAnimation;

class PlayerWeapons : public engine::Component {
 public:
  // ---- set in the template ----
  engine::Transform* playerCamera = nullptr;
  std::string concreteParticles, metalParticles, bloodParticles;  // impact effect templates
  engine::AudioSource* firstPersonAudioSource = nullptr;
  engine::AudioSource* thirdPersonAudioSource = nullptr;
  std::vector<WeaponSetPtr> primaryWeapons, secondaryWeapons, specialWeapons, Grenade, Flash, C4;

  // ---- working state ----
  std::vector<WeaponSetPtr> totalWeapons;
  int selectedPrimary = 0, selectedSecondary = 0, selectedSpecial = 0, selectedGrenade = 0, selectedFlash = 0,
      selectedC4 = 0;
  engine::Vector3 defaultSwayPosition;
  float bobbingSpeed = 0.0135f;
  float bobbingAmount = 0.0175f;
  float timer = 0;
  float currentBobbingSpeed = 0;
  engine::Transform* firstPersonWeapons = nullptr;
  FPSWeapon* currentSelectedWeapon = nullptr;
  int globalWeaponIndex = -1;
  bool isFiring = false;
  SoldierAnimation* soldierAnimation = nullptr;
  PlayerNetwork* playerNetwork = nullptr;
  FPSController* fpsController = nullptr;
  engine::Camera* mainPlayerCamera = nullptr;
  bool isAimed = false;
  bool MeC4 = false;
  int previousWeaponIndex = 0;

  // Index conventions of the lists (identical on every client: indices travel on the wire).
  static constexpr int kFirstBuyablePrimary = 2;  // entries 0 and 1 mean "no primary"
  static constexpr int kOwnedGrenade = 1;
  static constexpr int kOwnedFlash = 2;

  void QuickSetup(bool isLocal);
  void PrepareWepaons(std::vector<WeaponSetPtr>& list);
  void SwitchWeapon(FPSWeapon* weapon, bool firstPerson);
  void GetWeaponToSelect(int slot);
  void SwitchWeaponRemote();
  void SwitchWeaponGrenade();
  void SwitchWeaponFlash();
  void SwitchWeaponC4();
  void SwitchWeaponC4Show();
  void BombAfter();
  void FireRemote();
  void FireRemoteC4();
  void IdleRemoteC4();

  bool HasPrimary() const { return selectedPrimary >= kFirstBuyablePrimary; }

  void Update() override;
  void FixedUpdate() override;

  static constexpr float kZoomRate = 19;
  static constexpr float kBombAfterThrow = 0.75f;
  static constexpr float kBombAfterPlant = 0.25f;
  static constexpr float kShowBombDelay = 0.5f;

 private:
  // The owned entry of a list, or null when the index is outside it.
  static WeaponSet* Owned(const std::vector<WeaponSetPtr>& list, int index);
  bool isLocal_ = false;
};
