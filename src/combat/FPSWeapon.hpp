#pragma once
// One weapon object: draw, the fire-rate clock, spread, hitscan with one penetration ray, shotgun
// pellets, magazine and shell-by-shell reloads, throws and the bomb placement, and the effects
// and sounds of all that. The same class serves the first-person weapon (which does the real work:
// ammunition, damage, network notices) and the third-person copy on the body other players see
// (which only repeats what is seen and heard).
#include <memory>
#include <string>
#include <vector>

#include "combat/WeaponSet.hpp"
#include "engine/Component.hpp"
#include "engine/Math.hpp"
#include "engine/Object.hpp"

namespace engine {
class Animation;
class AudioSource;
class GameObject;
class Transform;
struct AnimationClip;
}  // namespace engine

class PlayerWeapons;
class PlayerNetwork;
class SoldierAnimation;

class FPSWeapon : public engine::Component {
 public:
  enum class WeaponType { Primary = 0, Secondary = 1, Special = 2, Grenade = 3, Flash = 4, C4 = 5 };

  // First-person clips; absent ones are skipped.
  struct FPSAnimations {
    using ClipPtr = std::shared_ptr<const engine::AnimationClip>;
    ClipPtr idle, fire, fire2, reload, deploy, reload2, reload3;
  };

  // ---- set on the weapon object ----
  WeaponType weaponType = WeaponType::Primary;
  engine::GameObject* muzzleFlash = nullptr;
  engine::GameObject* muzzleFlash2 = nullptr;
  engine::GameObject* GrenadeTop = nullptr;
  engine::GameObject* FlashTop = nullptr;
  engine::GameObject* FlashDown = nullptr;
  engine::Transform* ThrowPoint = nullptr;
  engine::Transform* C4Throw = nullptr;
  std::string Grenade, Flash, C4;  // templates of the thrown and placed objects
  float ForwardThrowForce = 0, UpwardThrowForce = 0;
  engine::GameObject* CounterTag = nullptr;  // firing markers of the body model
  engine::GameObject* TerorTag = nullptr;
  std::vector<engine::Transform*> casingSpawnPoints;
  std::string casingPrefab;
  engine::GameObject* EliteDual = nullptr;
  FPSAnimations fpsAnimations;
  int bulletRange = 500;
  int knifeRange = 3;
  float highestBulletSpread = 2.0f;
  float timeToSpreadCooldown = 1.0f;

  // ---- working state ----
  bool ShotGunReload = false;
  std::string weaponName;
  WeaponSetPtr wSettings;
  bool isThirdPerson = false;
  engine::AudioSource* audioSource = nullptr;
  bool isReloading = false;
  PlayerWeapons* playerWeapons = nullptr;
  SoldierAnimation* soldierAnimation = nullptr;
  PlayerNetwork* playerNetwork = nullptr;
  int weaponIndex = 0;
  engine::Vector3 aimOffset;
  engine::Vector3 defaultPosition;
  float nextFireTime = 0;
  engine::Animation* animationController = nullptr;
  bool setupDone = false;
  bool doneTaking = false;
  int animSay = 0;
  engine::Transform* muzzleFlashTransform = nullptr;
  engine::Transform* muzzleFlashTransform2 = nullptr;
  engine::Transform* thisT = nullptr;
  float bulletSpread = 0;

  // ---- ammunition, held masked; the plain counts ----
  int defaultBulletsPerClip() const;
  int defaultReserveBulelts() const;
  int bulletsLeft() const;
  int reserveBulletsLeft() const;

  // ---- operations ----
  void Deploy();
  void Fire();
  void Fire2();
  void ReloadRemote();
  void ReloadNetworkSync();
  void C4Fire2();
  void C4idle2();
  void C4Fire();
  void C4idle();
  bool RefillAmmo();

  // Task and delayed-call names.
  static constexpr const char* kTakeIn = "TakeInAnimation";
  static constexpr const char* kReload = "ReloadCoroutine";
  static constexpr const char* kReloadShotGun = "ReloadCoroutineShotGun";
  static constexpr const char* kReloadTimes = "ReloadTimes";
  static constexpr const char* kReloadTimesC4 = "ReloadTimesC4";
  static constexpr const char* kMuzzleFlash = "DoMuzzleFlash";
  static constexpr const char* kMuzzleFlash2 = "DoMuzzleFlash2";
  static constexpr const char* kCasingDelay = "CasingDelay";
  static constexpr const char* kBombGrenade = "BombGrenade";
  static constexpr const char* kFlashBang = "FlashBang";
  static constexpr const char* kReduceSpread = "ReduceSpreadOverTime";

  // Shots this weapon object has fired (a shotgun shot of 7 pellets counts once); tests read it.
  int shotsFired = 0;

  // Component copies for object clones.
  Component* CopyTo(engine::GameObject& target) const override { return CopyAs(*this, target); }

 private:
  void FireOneShot();
  void ShootBullet(engine::Vector3 origin, engine::Vector3 direction);
  // The impact effect template at `point`, facing along `normal`.
  bool HasTemplate(const std::string& name) const;
  void SpawnEffect(const std::string& templateName, engine::Vector3 point, engine::Vector3 normal);
  void SetCounts(int magazine, int reserve);
  void PlayClip(const FPSAnimations::ClipPtr& clip, float speed);
  void PlaySound(const WeaponSet::Clip& clip);

  void GrenadeShootm();
  void FlashShootm();
  void C4Shoot();
  void Throw(const std::string& templateName, const std::string& copyName);

  engine::Task TakeInAnimation();
  engine::Task ReloadCoroutine(bool extraDelay);
  engine::Task ReloadCoroutineShotGun(bool extraDelay);
  engine::Task ReloadTimes();
  engine::Task ReloadTimesC4();
  engine::Task DoMuzzleFlash(bool second);
  engine::Task CasingDelay();
  engine::Task ShowInHandAgain(engine::GameObject* top, engine::GameObject* down);
  engine::Task ReduceSpreadOverTime();

  int maskedDefaultClip_ = 0, maskedDefaultReserve_ = 0, maskedLeft_ = 0, maskedReserve_ = 0;
};
