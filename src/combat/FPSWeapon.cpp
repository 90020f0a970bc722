/*
 * Runs a weapon from draw through firing to reload. Deploy has to come first, with wSettings
 * already set, because it seeds the ammunition counts and corrects the timings the rest relies on.
 * Fire turns held trigger time into shots, and FireOneShot sends each one by fire type to a ray, a
 * delayed throw or the bomb placement, then starts a reload if the magazine ran out. Reloads,
 * flashes, casings and spread recovery run as named tasks that share the flags and counts, and the
 * next Deploy stops them all. Shots spend ammunition and deal ray damage only when isThirdPerson
 * is false.
 */
#include "combat/FPSWeapon.hpp"

#include <cmath>

#include "combat/FPSController.hpp"
#include "combat/Grenade.hpp"
#include "combat/PlayerWeapons.hpp"
#include "combat/SoldierAnimation.hpp"
#include "combat/TagFire.hpp"
#include "engine/App.hpp"
#include "engine/Log.hpp"
#include "engine/anim/Animation.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "match/GameSettings.hpp"
#include "match/RoomController.hpp"
#include "player/HitBox.hpp"
#include "player/PlayerNetwork.hpp"

using engine::Vector3;

namespace {

constexpr int kPellets = 7;
constexpr int kShotgunFullMagazinePull = 8;  // a shell reload that fills to this plays the pump
// Assigned to the room controller's distance on a first-person shot, not added to it, so rapid
// fire does not pile it up.
constexpr float kCrosshairBloom = 15.5f;
// View kick per shot, heavy for shotguns and both sniper types. Crouching or slow sprinting halves
// it, so 1.95 becomes 0.975 and 0.41 becomes 0.205.
constexpr float kHeavyKick = 1.95f, kLightKick = 0.41f;
constexpr float kAutoReloadDelay = 0.5f;
constexpr float kThrowDelay = 0.25f, kPlaceDelay = 0.05f;
constexpr float kMuzzleFlashTime = 0.05f;
constexpr float kCasingWait = 0.1f;
constexpr float kMinimumTiming = 0.01f;  // a timing of 0 or less would stall the clocks

// Surfaces that neither show an impact nor stop the penetration ray from hitting.
bool IsSilentTag(const engine::GameObject& o) {
  return o.CompareTag("Walo") || o.CompareTag("Sea") || o.CompareTag("C4") || o.CompareTag("C4Box") ||
         o.CompareTag("A") || o.CompareTag("B");
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Ammunition

int FPSWeapon::defaultBulletsPerClip() const { return GameSettings::Get().Deobfuscate(maskedDefaultClip_); }
int FPSWeapon::defaultReserveBulelts() const { return GameSettings::Get().Deobfuscate(maskedDefaultReserve_); }
int FPSWeapon::bulletsLeft() const { return GameSettings::Get().Deobfuscate(maskedLeft_); }
int FPSWeapon::reserveBulletsLeft() const { return GameSettings::Get().Deobfuscate(maskedReserve_); }

// Sets both forms of the counts together: the masked ones that the accessors read and the plain
// ones in wSettings. Changing one form alone would make them disagree, and the shotgun reload
// reads the plain reserve.
void FPSWeapon::SetCounts(int magazine, int reserve) {
  GameSettings& gs = GameSettings::Get();
  maskedLeft_ = gs.Obfuscate(magazine);
  maskedReserve_ = gs.Obfuscate(reserve);
  wSettings->bulletsPerClip = magazine;
  wSettings->reserveBullets = reserve;
}

// Adds one default magazine to the reserve, capped at the default reserve, and leaves the loaded
// magazine alone. With defaults of 30 and 90, a reserve of 75 becomes min(105, 90) = 90. Returns
// false when the reserve is already full, so the caller can tell that nothing was given.
bool FPSWeapon::RefillAmmo() {
  if (reserveBulletsLeft() >= defaultReserveBulelts()) return false;
  SetCounts(bulletsLeft(), std::min(reserveBulletsLeft() + defaultBulletsPerClip(), defaultReserveBulelts()));
  return true;
}

// ---------------------------------------------------------------------------------------------
// Draw

void FPSWeapon::Deploy() {
  GameSettings& gs = GameSettings::Get();
  // One-time setup. The defaults must be taken from wSettings here, before the first SetCounts
  // overwrites those fields with the current counts; on a later draw they would record a
  // half-empty magazine as the full size.
  if (!setupDone) {
    aimOffset = defaultPosition = Vector3::zero();
    maskedDefaultClip_ = gs.Obfuscate(wSettings->bulletsPerClip);
    maskedDefaultReserve_ = gs.Obfuscate(wSettings->reserveBullets);
    maskedLeft_ = maskedDefaultClip_;
    maskedReserve_ = maskedDefaultReserve_;
    animationController = GetComponent<engine::Animation>();
    if (!animationController && !isThirdPerson)
      engine::LogError("First person weapon require Animation component to be assigned near FPSWeapon.cs");
    if (animationController) {
      for (const auto* clip : {&fpsAnimations.idle, &fpsAnimations.fire, &fpsAnimations.fire2, &fpsAnimations.reload,
                               &fpsAnimations.deploy, &fpsAnimations.reload3}) {
        if (*clip)
          if (auto* state = animationController->GetState((*clip)->name)) state->wrapMode = engine::WrapMode::Once;
      }
      // The shell-insert clip loops, unlike the others, because the shotgun reload stays on it for
      // as many shells as it loads.
      if (fpsAnimations.reload2)
        if (auto* state = animationController->GetState(fpsAnimations.reload2->name))
          state->wrapMode = engine::WrapMode::Loop;
    }
    // A fire rate of 0 would keep the loop in Fire from ever ending, since its clock would not
    // advance. The deploy and reload times are also divisors for the clip speeds.
    if (wSettings->fireRate <= 0) wSettings->fireRate = kMinimumTiming;
    if (wSettings->timeToDeploy <= 0) wSettings->timeToDeploy = kMinimumTiming;
    if (wSettings->reloadTime <= 0) wSettings->reloadTime = kMinimumTiming;
    thisT = &transform();
    defaultPosition = thisT->localPosition();
    weaponName = gameObject().name();
    muzzleFlashTransform = muzzleFlash ? &muzzleFlash->transform() : nullptr;
    muzzleFlashTransform2 = muzzleFlash2 ? &muzzleFlash2->transform() : nullptr;
    if (wSettings->aimObject) {
      // The offset that brings the sight to the centre of the view: the aim object's x and y,
      // scaled and negated, with the resting depth kept. An aim object at (0.1, -0.2) under a
      // scale of 2 gives (-0.2, 0.4).
      const Vector3 aim = wSettings->aimObject->localPosition(), scale = thisT->localScale();
      aimOffset = {-aim.x * scale.x, -aim.y * scale.y, defaultPosition.z};
    }
    setupDone = true;
  }

  // The flashes are hidden by hand because the tasks that would have switched them off are stopped
  // just below.
  if (muzzleFlash) muzzleFlash->SetActive(false);
  if (muzzleFlash2) muzzleFlash2->SetActive(false);
  if (EliteDual) EliteDual->SetActive(wSettings->fireType == FireType::Dual);
  // A draw abandons whatever this weapon was doing; an unfinished reload leaves the counts alone.
  StopAllTasks();
  // A stopped reload never reaches the line that clears its flag. Left set, isReloading would make
  // Fire refuse every shot, and ShotGunReload would block further shell reloads.
  ShotGunReload = false;
  isReloading = false;

  if (!isThirdPerson && gameObject().activeInHierarchy()) {
    StartTask(kTakeIn, TakeInAnimation());
  } else if (!isThirdPerson) {
    // A draw while the first-person view is hidden (a delayed switch that lands after a death):
    // no take-in to show, nothing that could start.
    doneTaking = true;
  } else {
    doneTaking = true;
    if (wSettings->fireType != FireType::C4 && soldierAnimation) soldierAnimation->PlayFireC4Stop();
  }
  PlaySound(wSettings->takeInSound);
  transform().SetLocalPosition(defaultPosition);
  // The spread must return to exactly 0 because its cooldown task was stopped too, and a shot
  // starts a new one only when it finds the spread at 0.
  bulletSpread = 0;
}

// Blocks Fire until the draw time has passed. The clip is sped up or slowed down to fill that
// time: a 1 second clip with timeToDeploy 0.5 plays at speed 2.
engine::Task FPSWeapon::TakeInAnimation() {
  doneTaking = false;
  if (fpsAnimations.deploy) PlayClip(fpsAnimations.deploy, fpsAnimations.deploy->length / wSettings->timeToDeploy);
  co_await engine::Seconds(wSettings->timeToDeploy);
  doneTaking = true;
}

// ---------------------------------------------------------------------------------------------
// Trigger

void FPSWeapon::Fire() {
  // The third-person copy fires whatever its own count says, as it only repeats shots made
  // elsewhere. ShotGunReload is not tested here, so a shotgun with a shell loaded can fire in the
  // middle of a reload.
  if (!doneTaking || (bulletsLeft() < 1 && !isThirdPerson) || isReloading) {
    if (playerWeapons) playerWeapons->isFiring = false;
    return;
  }
  GameSettings& gs = GameSettings::Get();
  const FireType type = wSettings->fireType;
  if (IsAutomatic(type) && playerWeapons) playerWeapons->isFiring = true;
  if (type == FireType::GRENADE_LAUNCHER) gs.input.grenadeShoot = false;
  if (type == FireType::FlashBang) gs.input.flashShoot = false;

  // One shot per fireRate seconds of held trigger; a slow frame fires the shots it owes.
  const float now = app().time.time;
  // After a pause longer than fireRate the clock restarts one frame back, so idle time is not paid
  // out as a burst. At time 10 with a 0.02 frame and fireRate 0.1 it becomes 9.98: one shot is
  // fired and the next is due at 10.08. With a 0.25 frame it becomes 9.75, and shots at 9.75, 9.85
  // and 9.95 are fired at once.
  if (now - wSettings->fireRate > nextFireTime) nextFireTime = now - app().time.deltaTime;
  while (nextFireTime < now) {
    FireOneShot();
    nextFireTime += wSettings->fireRate;
  }
}

// Plays the second fire clip and releases the touch trigger once the fire clock has run out. It
// neither advances the clock nor spends ammunition.
void FPSWeapon::Fire2() {
  if (nextFireTime < app().time.time) {
    PlayClip(fpsAnimations.fire2, 1.5f);
    GameSettings::Get().input.mobileFiring = false;
  }
}

// Carries out one shot that Fire has already timed and allowed: notices and animation first, then
// ammunition, effects, the ray or projectile, and last the check for an automatic reload. The
// order matters at the end, because that check reads the count after this shot was taken off.
void FPSWeapon::FireOneShot() {
  GameSettings& gs = GameSettings::Get();
  const FireType type = wSettings->fireType;
  ++shotsFired;

  if (!isThirdPerson) {
    if (playerNetwork) playerNetwork->FireSingleRemote();
    // The two guns take turns through animSay, which DoMuzzleFlash flips when a flash ends. At 0
    // the second flash shows and leaves 1; at 1 the first shows and leaves 0.
    if (type == FireType::Dual) {
      if (animSay == 1) {
        PlayClip(fpsAnimations.fire2, 1);
        RestartTask(kMuzzleFlash, DoMuzzleFlash(false));
      } else {
        PlayClip(fpsAnimations.fire, 1);
        RestartTask(kMuzzleFlash2, DoMuzzleFlash(true));
      }
    } else if (type != FireType::C4) {
      PlayClip(fpsAnimations.fire, 1);
    }
    if (RoomController* rc = gs.rc.get()) rc->distance = kCrosshairBloom;
    if (FPSController* fc = playerWeapons ? playerWeapons->fpsController : nullptr) {
      float r = (type == FireType::Shotgun || type == FireType::SniperRifle || type == FireType::SniperRifleAuto)
                    ? kHeavyKick
                    : kLightKick;
      if (fc->isCrouching || fc->isSprintingSlowly) r /= 2;
      fc->firstPersonViewRotation = Vector3(-r, r, 0);
    }
  } else {
    if (type == FireType::Dual) {
      if (animSay == 1)
        RestartTask(kMuzzleFlash, DoMuzzleFlash(false));
      else
        RestartTask(kMuzzleFlash2, DoMuzzleFlash(true));
    }
    if (soldierAnimation) soldierAnimation->PlayFireAnimation();
    // Only the marker of the shooter's own team is tagged and refreshed. A player who is dead or
    // on neither team marks nothing.
    if (playerNetwork && !playerNetwork->playerKilled && CounterTag && TerorTag) {
      engine::GameObject* marker = nullptr;
      if (playerNetwork->playerTeam == wire::Team::A) {
        marker = CounterTag;
        marker->SetTag("Counter");
      } else if (playerNetwork->playerTeam == wire::Team::B) {
        marker = TerorTag;
        marker->SetTag("Teror");
      }
      if (marker)
        if (auto* tag = marker->GetComponent<TagFire>()) tag->AllClear();
    }
  }

  if (audioSource) {
    // PlaySound returns early when there is no clip, so this stop is what cuts the previous sound
    // for a weapon without a fire sound.
    audioSource->Stop();
    PlaySound(wSettings->fireSound);
  }

  // Knife and bomb cost nothing here. A throwable zeroes just the plain magazine field, so
  // bulletsLeft(), which reads the masked count, does not change with the throw.
  if (!isThirdPerson) {
    if (type == FireType::GRENADE_LAUNCHER || type == FireType::FlashBang)
      wSettings->bulletsPerClip = 0;  // the one in hand is spent
    else if (type != FireType::Knife && type != FireType::C4)
      SetCounts(bulletsLeft() - 1, reserveBulletsLeft());
  }

  // Dual weapons are left out because their flash was started above and DoMuzzleFlash ejects their
  // casing itself.
  if (type != FireType::Dual) {
    if (muzzleFlash) RestartTask(kMuzzleFlash, DoMuzzleFlash(false));
    if (!casingPrefab.empty()) RestartTask(kCasingDelay, CasingDelay());
  }
  if (type == FireType::GRENADE_LAUNCHER && GrenadeTop) RestartTask(kBombGrenade, ShowInHandAgain(GrenadeTop, nullptr));
  if (type == FireType::FlashBang && FlashTop) RestartTask(kFlashBang, ShowInHandAgain(FlashTop, FlashDown));

  // The aim line is 100 units long and not normalised: a spread offset s deflects by about s/100.
  engine::Transform* cam = playerWeapons ? playerWeapons->playerCamera : nullptr;
  Vector3 origin, d;
  // In first person the ray runs from the camera. The third-person copy starts at the weapon and
  // aims at the point 100 units ahead of the camera, or straight ahead without one, beginning a
  // thousandth of the way along, about 0.1 units for a 100 unit line.
  if (cam && !isThirdPerson) {
    origin = cam->position();
    d = cam->forward() * 100.0f;
  } else {
    const Vector3 own = transform().position();
    const Vector3 target = cam ? cam->position() + cam->forward() * 100.0f : own + transform().forward() * 100.0f;
    d = target - own;
    origin = own + d * 0.001f;
  }

  engine::Random& random = app().random;
  if (type == FireType::Shotgun) {
    // Each pellet gets its own offset at the full spread, regardless of bulletSpread or zoom. With
    // the default of 2 a pellet strays by up to about 2/100 on each axis.
    const float s = highestBulletSpread;
    for (int i = 0; i < kPellets; ++i)
      ShootBullet(origin, d + Vector3(random.Range(-s, s), random.Range(-s, s), random.Range(-s, s)));
  } else if (type == FireType::GRENADE_LAUNCHER) {
    // The projectile leaves after a short delay, by which time ShowInHandAgain has already hidden
    // the model in the hand.
    Invoke("GrenadeShootm", kThrowDelay, [this] { GrenadeShootm(); });
  } else if (type == FireType::FlashBang) {
    Invoke("FlashShootm", kThrowDelay, [this] { FlashShootm(); });
  } else if (type == FireType::C4) {
    Invoke("C4Shoot", kPlaceDelay, [this] { C4Shoot(); });
  } else {
    Vector3 offset;
    if (gs.currentFOV == gs.defaultFOV) {  // zoomed shots have no spread
      const float s = bulletSpread;
      offset = {random.Range(-s, s), random.Range(-s, s), random.Range(-s, s)};
    }
    ShootBullet(origin, d + offset);
    // The spread grows after the shot, so the first one from rest is exact. With fireRate 0.1 and
    // a maximum of 2, each shot adds 0.2. The limit is tested before adding, so the value can pass
    // it by less than one step. Starting the cooldown only from 0 keeps a single cooldown running
    // during sustained fire.
    if (bulletSpread < highestBulletSpread) {
      if (bulletSpread == 0) StartTask(kReduceSpread, ReduceSpreadOverTime());
      bulletSpread += wSettings->fireRate * highestBulletSpread;
    }
  }

  // Reloads by itself when the last round is gone and the reserve has some. Magazine weapons wait
  // half a second first so the shot can play out; the shotgun starts at once, unless a shell
  // reload is already running, which must not begin again.
  if (!isThirdPerson && bulletsLeft() <= 0 && reserveBulletsLeft() > 0 && type != FireType::Knife &&
      type != FireType::C4 && type != FireType::GRENADE_LAUNCHER && type != FireType::FlashBang) {
    if (type == FireType::Shotgun) {
      if (!ShotGunReload) RestartTask(kReloadShotGun, ReloadCoroutineShotGun(false));
    } else {
      RestartTask(kReload, ReloadCoroutine(true));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Hitscan

void FPSWeapon::ShootBullet(Vector3 origin, Vector3 direction) {
  // A body takes the hit and ends the shot, and so does metal for anything but a knife. Other
  // surfaces let a bullet through to one more ray, while a knife stops at its first contact. Tags
  // on the collider's object decide all of this.
  const bool knife = wSettings->fireType == FireType::Knife;
  const int range = knife ? knifeRange : bulletRange;
  engine::RaycastHit hit;
  if (!engine::Physics::Raycast(origin, direction, hit, static_cast<float>(range))) return;

  // Blood appears for both kinds of weapon, but only the first-person one reports damage;
  // otherwise the copies on other players' screens would count the same shot again. A body part
  // without a HitBox bleeds but takes no damage.
  auto damage = [&](const engine::RaycastHit& h) {
    SpawnEffect(playerWeapons ? playerWeapons->bloodParticles : std::string(), h.point, h.normal);
    if (isThirdPerson) return;
    if (auto* box = h.collider->GetComponent<HitBox>())
      box->Damage({weaponIndex, static_cast<int>(box->bodyPart), 0}, h.point);
  };

  engine::GameObject& first = hit.collider->gameObject();
  if (first.CompareTag("Body")) {
    damage(hit);
    return;
  }
  if (first.CompareTag("Metal") && !knife) {
    SpawnEffect(playerWeapons ? playerWeapons->metalParticles : std::string(), hit.point, hit.normal);
    return;
  }
  if (!knife && !IsSilentTag(first))
    SpawnEffect(playerWeapons ? playerWeapons->concreteParticles : std::string(), hit.point, hit.normal);
  if (knife) return;

  // One penetration ray from just beyond the surface, over half the range; there is no third.
  engine::RaycastHit behind;
  // The step past the surface is a thousandth of the direction, about 0.1 units for a 100 unit aim
  // line, so it depends on that vector staying unnormalised. Half of the default range of 500
  // gives 250. A body found here goes through the same damage call as a direct hit.
  if (!engine::Physics::Raycast(hit.point + direction * 0.001f, direction, behind, static_cast<float>(range / 2)))
    return;
  engine::GameObject& second = behind.collider->gameObject();
  if (second.CompareTag("Body"))
    damage(behind);
  else if (second.CompareTag("Metal"))
    SpawnEffect(playerWeapons ? playerWeapons->metalParticles : std::string(), behind.point, behind.normal);
  else if (!IsSilentTag(second))
    SpawnEffect(playerWeapons ? playerWeapons->concreteParticles : std::string(), behind.point, behind.normal);
}

// Effects, projectiles and the bomb come from their own layers' templates; one not registered
// (a layer not present in this build) is skipped.
bool FPSWeapon::HasTemplate(const std::string& name) const { return !name.empty() && app().templates.Has(name); }

void FPSWeapon::SpawnEffect(const std::string& templateName, Vector3 point, Vector3 normal) {
  // An empty name also ends here, which is what ShootBullet passes when there is no PlayerWeapons
  // to name the effect.
  if (!HasTemplate(templateName)) return;
  app().templates.Instantiate(templateName, point, engine::Quaternion::LookRotation(normal));
}

engine::Task FPSWeapon::ReduceSpreadOverTime() {
  // FireOneShot starts this task before adding the first increment. Without the wait the loop
  // could see a spread of 0 and finish immediately.
  co_await engine::EndOfFrame();
  while (bulletSpread > 0.001f) {
    // Removes a share of what is left each frame, so recovery is quick at first and then slows: at
    // 60 frames a second and a cooldown of 1, about 1.7% per frame. It would only creep towards 0,
    // hence the cut-off and the exact 0 that lets the next shot start a new cooldown.
    bulletSpread = engine::Mathf::Lerp(bulletSpread, 0, app().time.deltaTime / timeToSpreadCooldown);
    co_await engine::NextFrame();
  }
  bulletSpread = 0;
}

// ---------------------------------------------------------------------------------------------
// Reloads

void FPSWeapon::ReloadRemote() {
  // Does nothing for a full magazine or an empty reserve. The shotgun branch comes before the
  // third-person return, so the copy also plays the shell-by-shell reload, while magazine reloads
  // on the copy are left to ReloadNetworkSync.
  if (wSettings->fireType == FireType::Shotgun) {
    if (!ShotGunReload && bulletsLeft() < defaultBulletsPerClip() && reserveBulletsLeft() > 0)
      RestartTask(kReloadShotGun, ReloadCoroutineShotGun(false));
    return;
  }
  if (isThirdPerson) return;
  if (bulletsLeft() < defaultBulletsPerClip() && reserveBulletsLeft() > 0) RestartTask(kReload, ReloadCoroutine(false));
}

engine::Task FPSWeapon::ReloadCoroutine(bool extraDelay) {
  // Set before the optional delay, so Fire is refused during that half second as well.
  isReloading = true;
  if (extraDelay) co_await engine::Seconds(kAutoReloadDelay);
  if (fpsAnimations.reload) PlayClip(fpsAnimations.reload, fpsAnimations.reload->length / wSettings->reloadTime);
  if (!isThirdPerson && playerNetwork) playerNetwork->DoReload();
  // The sounds run in a task of their own beside this one, because their moments do not divide
  // reloadTime evenly.
  RestartTask(kReloadTimes, ReloadTimes());
  co_await engine::Seconds(wSettings->reloadTime);

  // The counts are read and changed only after the full wait, so a reload stopped halfway moves no
  // rounds. With a magazine size of 30: 0 loaded and 90 in reserve gives 30 and 60; 12 loaded and
  // 50 in reserve needs 18 and gives 30 and 32; 12 loaded and 10 in reserve gives 22 and 0.
  const int c = defaultBulletsPerClip(), b = bulletsLeft(), r = reserveBulletsLeft();
  int magazine, reserve;
  if (b <= 0) {
    magazine = r > c ? c : r;
    reserve = r > c ? r - c : 0;
  } else {
    const int need = c - b;
    magazine = need <= r ? c : b + r;
    reserve = need <= r ? r - need : 0;
  }
  SetCounts(magazine, reserve);
  isReloading = false;
}

engine::Task FPSWeapon::ReloadTimes() {
  co_await engine::Seconds(wSettings->clipOutTime);
  PlaySound(wSettings->clipOut);
  co_await engine::Seconds(wSettings->clipInTime);
  PlaySound(wSettings->clipIn);
  co_await engine::Seconds(wSettings->clipPullTime);
  PlaySound(wSettings->clipPull);
}

engine::Task FPSWeapon::ReloadCoroutineShotGun(bool extraDelay) {
  ShotGunReload = true;
  if (extraDelay) co_await engine::Seconds(kAutoReloadDelay);
  PlayClip(fpsAnimations.reload, 1);
  if (!isThirdPerson && playerNetwork) playerNetwork->DoReload();
  co_await engine::Seconds(0.5f);
  // Loads what is missing or what the reserve holds, whichever is less. With 3 of 8 loaded and 4
  // in reserve, 4 shells go in and the counts end at 7 and 0. The number is fixed here, so a shot
  // fired during the reload does not add a shell.
  const int shells = std::min(defaultBulletsPerClip() - bulletsLeft(), wSettings->reserveBullets);
  for (int i = 0; i < shells; ++i) {
    PlayClip(fpsAnimations.reload2, 1);
    co_await engine::Seconds(0.75f);
    PlaySound(wSettings->clipIn);
    // Counted shell by shell, so the shells already in stay loaded if the reload is stopped.
    SetCounts(bulletsLeft() + 1, reserveBulletsLeft() - 1);
  }
  PlayClip(fpsAnimations.reload3, 1);
  co_await engine::Seconds(0.6f);
  // An exact match: a reload that ends on 7 because the reserve ran out closes without the pump
  // sound.
  if (bulletsLeft() == kShotgunFullMagazinePull) PlaySound(wSettings->clipPull);
  co_await engine::Seconds(0.75f);
  ShotGunReload = false;
}

// Shows a reload on the body model with its animation and first sound. No count changes and no
// reload task starts.
void FPSWeapon::ReloadNetworkSync() {
  if (soldierAnimation) soldierAnimation->PlayReloadAnimation(wSettings->reloadTime);
  PlaySound(wSettings->clipOut);
}

// ---------------------------------------------------------------------------------------------
// Effects

engine::Task FPSWeapon::DoMuzzleFlash(bool second) {
  engine::GameObject* flash = second ? muzzleFlash2 : muzzleFlash;
  engine::Transform* flashT = second ? muzzleFlashTransform2 : muzzleFlashTransform;
  if (flash) flash->SetActive(true);
  // Dual weapons eject from the gun that fired: the second flash uses spawn point 0 and the first
  // uses point 1. A missing point is skipped.
  if (wSettings->fireType == FireType::Dual && !isThirdPerson && HasTemplate(casingPrefab)) {
    const size_t point = second ? 0 : 1;
    if (point < casingSpawnPoints.size() && casingSpawnPoints[point])
      app().templates.Instantiate(casingPrefab, casingSpawnPoints[point]->position(),
                                  casingSpawnPoints[point]->rotation());
  }
  // A random turn about the up axis keeps successive flashes from looking identical.
  if (flashT) flashT->Rotate(Vector3::up(), static_cast<float>(app().random.Range(-360, 360)));
  co_await engine::Seconds(kMuzzleFlashTime);
  if (flash) flash->SetActive(false);
  // Flipped only after the flash has gone, so a dual shot within those 0.05 seconds uses the same
  // gun again.
  animSay = second ? 1 : 0;
}

engine::Task FPSWeapon::CasingDelay() {
  co_await engine::Seconds(kCasingWait);
  if (!HasTemplate(casingPrefab)) co_return;
  for (engine::Transform* point : casingSpawnPoints)
    if (point) app().templates.Instantiate(casingPrefab, point->position(), point->rotation());
}

// Hides the held model just after the throw and brings it back 1.775 seconds after the start. The
// grenade has one part and passes null for the other.
engine::Task FPSWeapon::ShowInHandAgain(engine::GameObject* top, engine::GameObject* down) {
  co_await engine::Seconds(0.025f);
  if (top) top->SetActive(false);
  if (down) down->SetActive(false);
  co_await engine::Seconds(1.75f);
  if (top) top->SetActive(true);
  if (down) down->SetActive(true);
}

void FPSWeapon::PlayClip(const FPSAnimations::ClipPtr& clip, float speed) {
  if (!clip || !animationController) return;
  if (auto* state = animationController->GetState(clip->name)) state->speed = speed;
  // Rewinding makes a clip that is still playing start again from its beginning, so rapid shots
  // each show their own motion.
  animationController->Rewind(clip->name);
  animationController->Play(clip->name);
}

void FPSWeapon::PlaySound(const WeaponSet::Clip& clip) {
  if (!audioSource || !clip) return;
  // One audio source serves all the weapon's sounds, so each new sound cuts off the one before.
  audioSource->Stop();
  audioSource->clip = clip;
  audioSource->Play();
}

// ---------------------------------------------------------------------------------------------
// Throws and the bomb

void FPSWeapon::Throw(const std::string& templateName, const std::string& copyName) {
  // Places a copy of the template at ThrowPoint, or at the weapon if there is none, and pushes it.
  // Name and thrower are set before SetActive so that they are in place when the copy becomes
  // active. The push is relative to the copy's own rotation, so it has to follow the placement.
  if (!HasTemplate(templateName)) return;
  engine::GameObject* copy = app().templates.Instantiate(templateName, transform().position(), transform().rotation());
  if (!copy) return;
  if (!copyName.empty()) copy->SetName(copyName);
  // The blast credits its kills to the thrower.
  if (auto* grenade = copy->GetComponent<::Grenade>()) grenade->kilrID = playerNetwork ? playerNetwork->playerID : 0;
  if (ThrowPoint) copy->transform().SetPositionAndRotation(ThrowPoint->position(), ThrowPoint->rotation());
  copy->SetActive(true);
  if (auto* body = copy->GetComponent<engine::Rigidbody>())
    body->AddRelativeForce({0, UpwardThrowForce, ForwardThrowForce}, engine::ForceMode::Impulse);
}

void FPSWeapon::GrenadeShootm() {
  // Copies are named after the thrower's team: the grenade's friendly-fire rule reads it.
  const wire::Team team = playerNetwork ? playerNetwork->playerTeam : wire::Team::None;
  // A team numbered 1 gives "Grenade1(Clone)"; changing this format would break the rule that
  // reads it.
  Throw(Grenade, "Grenade" + std::to_string(wire::Number(team)) + "(Clone)");
}

void FPSWeapon::FlashShootm() { Throw(Flash, ""); }

void FPSWeapon::C4Shoot() {
  GameSettings& gs = GameSettings::Get();
  if (HasTemplate(C4)) {
    if (engine::GameObject* bomb = app().templates.Instantiate(C4, transform().position(), transform().rotation())) {
      // Only the position comes from C4Throw; the bomb keeps the weapon's rotation.
      if (C4Throw) bomb->transform().SetPosition(C4Throw->position());
      bomb->SetActive(true);
    }
  }
  // These are the local player's touch flags: a remote planter's copy must not clear them.
  if (!isThirdPerson) gs.C4Fire = gs.C4CreateUI = gs.C4idle = gs.input.mobileFiring = false;
}

// Begins the planting motion. The network notice and the timed sounds follow only while AnimOn is
// set.
void FPSWeapon::C4Fire2() {
  PlayClip(fpsAnimations.fire, 1.175f);
  if (GameSettings::Get().AnimOn) {
    if (playerNetwork) playerNetwork->FireSingleRemoteC4Fire();
    RestartTask(kReloadTimesC4, ReloadTimesC4());
  }
}

// AnimOn is read again before each sound, so a planting broken off midway falls silent even though
// the task runs on. The first sound comes 0.25 seconds later than clipOutTime alone would give.
engine::Task FPSWeapon::ReloadTimesC4() {
  GameSettings& gs = GameSettings::Get();
  co_await engine::Seconds(wSettings->clipOutTime);
  co_await engine::Seconds(0.25f);
  if (gs.AnimOn) PlaySound(wSettings->clipOut);
  co_await engine::Seconds(wSettings->clipInTime);
  if (gs.AnimOn) PlaySound(wSettings->clipIn);
  co_await engine::Seconds(wSettings->clipPullTime);
  if (gs.AnimOn) PlaySound(wSettings->clipPull);
}

// Ends the planting: sends the idle notice and stops whatever sounds were still to come.
void FPSWeapon::C4idle2() {
  if (playerNetwork) playerNetwork->FireSingleRemoteC4Idle();
  StopTask(kReloadTimesC4);
}

// The body model's side of planting: animation and a single sound, with no network notice and no
// timed sequence.
void FPSWeapon::C4Fire() {
  if (soldierAnimation) soldierAnimation->PlayFireAnimationC4();
  PlaySound(wSettings->clipIn);
}

void FPSWeapon::C4idle() {
  if (soldierAnimation) {
    // The planting animation is stopped before the idle one is started.
    soldierAnimation->PlayFireC4Stop();
    soldierAnimation->PlayIdleC4();
  }
}
