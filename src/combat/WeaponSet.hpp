#pragma once
// One weapon entry of the inventory and the two classifications it carries: the fire type (how
// the trigger and the shot behave) and the aim type. The record is shared: the weapon objects,
// the buy menu, the damage rules, the body animation and the HUD all read the same instance, so
// it is held by pointer and never copied.
#include <memory>
#include <string>

#include "engine/Object.hpp"

namespace engine {
class Transform;
struct AudioClip;
struct Texture2D;
}  // namespace engine

class FPSWeapon;

enum class FireType {
  MachineGun = 0,
  Pistol = 1,
  Shotgun = 2,
  SniperRifle = 3,
  Knife = 4,
  GRENADE_LAUNCHER = 5,  // the hand grenade
  MachinePistol = 6,
  SniperRifleAuto = 7,
  Dual = 8,
  m246 = 9,  // light machine gun
  C4 = 10,
  FlashBang = 11,
};

enum class AimType { None = 0, CameraOnly = 1, CameraAndIronsights = 2 };

// Automatic types fire while the trigger is held; the weapon keeps its own fire rate.
constexpr bool IsAutomatic(FireType t) {
  return t == FireType::MachineGun || t == FireType::Pistol || t == FireType::Shotgun || t == FireType::MachinePistol ||
         t == FireType::SniperRifleAuto || t == FireType::Dual || t == FireType::m246;
}

struct WeaponSet {
  using Clip = std::shared_ptr<const engine::AudioClip>;

  engine::Ref<FPSWeapon> firstPersonWeapon;  // its object name is the weapon's identity
  engine::Ref<FPSWeapon> thirdPersonWeapon;  // may be absent
  int weaponCost = 0;
  FireType fireType = FireType::MachineGun;
  float timeToDeploy = 1;
  float reloadTime = 1;
  float fireRate = 0.05f;
  float clipOutTime = 0, clipInTime = 0, clipPullTime = 0;
  // From the weapon's first draw on these two mirror the rounds in the magazine and in reserve.
  int bulletsPerClip = 30;
  int reserveBullets = 150;
  int headDamage = 30;
  int torsoDamage = 15;
  int limbsDamage = 10;
  Clip fireSound;
  Clip clipOut, clipIn, clipPull;
  Clip takeInSound;
  AimType aimType = AimType::None;
  float aimFOV = 60;  // the camera's field of view while aimed (GameSettings.defaultFOV by default)
  engine::Transform* aimObject = nullptr;
  std::shared_ptr<engine::Texture2D> scopeTexture;
  std::shared_ptr<engine::Texture2D> gunPreview;
  int obfuscatedPrice = 0;  // the buy menu's masked copy of the price
  bool showThis = true;
};

using WeaponSetPtr = std::shared_ptr<WeaponSet>;
