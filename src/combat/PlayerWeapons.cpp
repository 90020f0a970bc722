/*
 * Keeps one player's weapon entries, makes one weapon active at a time and turns input flags into
 * calls on it. QuickSetup has to run first: it links the weapon objects to this component, hides
 * them and builds the flat list totalWeapons, whose positions serve as globalWeaponIndex. Local
 * choices go through Owned to SwitchWeapon, which records that index; a remote copy starts from
 * the index and activates the third-person weapon found there. Update works on the local player in
 * a fixed order, so a slot change comes before the trigger, and a reload overrides the aim toggle
 * of the same frame.
 */
#include "combat/PlayerWeapons.hpp"

#include <cmath>
#include <numbers>

#include "combat/FPSController.hpp"
#include "combat/FPSWeapon.hpp"
#include "engine/App.hpp"
#include "engine/Camera.hpp"
#include "engine/audio/AudioSource.hpp"
#include "match/GameSettings.hpp"
#include "match/Wire.hpp"
#include "match/modes/GameMode.hpp"
#include "player/PlayerNetwork.hpp"

using engine::Vector3;

// Gives null for a null entry in the list as well as for an index out of range, so callers need a
// single check.
WeaponSet* PlayerWeapons::Owned(const std::vector<WeaponSetPtr>& list, int index) {
  return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<size_t>(index)].get() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Set-up

void PlayerWeapons::QuickSetup(bool isLocal) {
  isLocal_ = isLocal;
  firstPersonWeapons = firstPersonAudioSource ? &firstPersonAudioSource->transform() : nullptr;
  // Cleared so that a repeated setup does not append the entries twice. The order of the calls
  // below fixes globalWeaponIndex: with 3 primaries and 2 secondaries, the first special weapon
  // has index 5. Changing the order on one client would make its indices name other weapons
  // elsewhere.
  totalWeapons.clear();
  PrepareWepaons(primaryWeapons);
  PrepareWepaons(secondaryWeapons);
  PrepareWepaons(specialWeapons);
  PrepareWepaons(Grenade);
  PrepareWepaons(Flash);
  PrepareWepaons(C4);
  MeC4 = false;
  if (isLocal) {
    // The rest position has to be read before FixedUpdate moves the holder, because the bob is
    // computed from it.
    if (firstPersonWeapons) defaultSwayPosition = firstPersonWeapons->localPosition();
    mainPlayerCamera = playerCamera ? playerCamera->gameObject().GetComponent<engine::Camera>() : nullptr;
    if (mainPlayerCamera) mainPlayerCamera->fieldOfView = GameSettings::Get().defaultFOV;
  }
}

void PlayerWeapons::PrepareWepaons(std::vector<WeaponSetPtr>& list) {
  for (const WeaponSetPtr& entry : list) {
    if (!entry) continue;
    if (FPSWeapon* fp = entry->firstPersonWeapon.get()) {
      fp->playerWeapons = this;
      fp->wSettings = entry;
      fp->audioSource = firstPersonAudioSource;
      fp->playerNetwork = playerNetwork;
      fp->isThirdPerson = false;
      fp->gameObject().SetActive(false);
    }
    if (FPSWeapon* tp = entry->thirdPersonWeapon.get()) {
      tp->playerWeapons = this;
      tp->wSettings = entry;
      tp->audioSource = thirdPersonAudioSource;
      tp->soldierAnimation = soldierAnimation;
      tp->playerNetwork = playerNetwork;
      tp->isThirdPerson = true;
      tp->gameObject().SetActive(false);
    }
    // Null entries were skipped above and take up no index, so code that walks totalWeapons can
    // use its elements without a null check.
    totalWeapons.push_back(entry);
  }
}

// ---------------------------------------------------------------------------------------------
// Switching

void PlayerWeapons::SwitchWeapon(FPSWeapon* weapon, bool firstPerson) {
  // Choosing the active weapon again does nothing, so it is not deployed a second time and the aim
  // is kept.
  if (!weapon || weapon == currentSelectedWeapon) return;
  if (currentSelectedWeapon) currentSelectedWeapon->gameObject().SetActive(false);
  currentSelectedWeapon = weapon;
  isAimed = false;
  weapon->gameObject().SetActive(true);
  weapon->Deploy();
  if (firstPerson) {
    // The index is looked up for first-person weapons only; on the remote path it is already set,
    // since SwitchWeaponRemote used it to find the weapon.
    for (size_t i = 0; i < totalWeapons.size(); ++i) {
      if (totalWeapons[i]->firstPersonWeapon.get() == weapon) {
        globalWeaponIndex = static_cast<int>(i);
        weapon->weaponIndex = static_cast<int>(i);
        break;
      }
    }
  }
}

// Slots close up when there is no primary: with selectedPrimary at 1, slot 1 is the secondary,
// slot 2 the special weapon, and slot 3 selects nothing.
void PlayerWeapons::GetWeaponToSelect(int slot) {
  const std::vector<WeaponSetPtr>* lists[3];
  const int* selected[3];
  if (HasPrimary()) {
    lists[0] = &primaryWeapons, selected[0] = &selectedPrimary;
    lists[1] = &secondaryWeapons, selected[1] = &selectedSecondary;
    lists[2] = &specialWeapons, selected[2] = &selectedSpecial;
  } else {
    lists[0] = &secondaryWeapons, selected[0] = &selectedSecondary;
    lists[1] = &specialWeapons, selected[1] = &selectedSpecial;
    lists[2] = nullptr, selected[2] = nullptr;
  }
  if (slot < 1 || slot > 3 || !lists[slot - 1]) return;
  if (WeaponSet* entry = Owned(*lists[slot - 1], *selected[slot - 1]))
    SwitchWeapon(entry->firstPersonWeapon.get(), true);
}

void PlayerWeapons::SwitchWeaponRemote() {
  if (globalWeaponIndex < 0 || globalWeaponIndex >= static_cast<int>(totalWeapons.size())) return;
  SwitchWeapon(totalWeapons[static_cast<size_t>(globalWeaponIndex)]->thirdPersonWeapon.get(), false);
}

void PlayerWeapons::SwitchWeaponGrenade() {
  if (WeaponSet* e = Owned(Grenade, selectedGrenade)) SwitchWeapon(e->firstPersonWeapon.get(), true);
}

void PlayerWeapons::SwitchWeaponFlash() {
  if (WeaponSet* e = Owned(Flash, selectedFlash)) SwitchWeapon(e->firstPersonWeapon.get(), true);
}

void PlayerWeapons::SwitchWeaponC4() {
  if (WeaponSet* e = Owned(C4, selectedC4)) SwitchWeapon(e->firstPersonWeapon.get(), true);
}

void PlayerWeapons::SwitchWeaponC4Show() {
  GameSettings::Get().ShowMessageBombMe = true;
  SwitchWeaponC4();
}

void PlayerWeapons::BombAfter() {
  WeaponSet* e = HasPrimary() ? Owned(primaryWeapons, selectedPrimary) : Owned(secondaryWeapons, selectedSecondary);
  if (e) SwitchWeapon(e->firstPersonWeapon.get(), true);
}

void PlayerWeapons::FireRemote() {
  if (currentSelectedWeapon) currentSelectedWeapon->Fire();
}

void PlayerWeapons::FireRemoteC4() {
  if (currentSelectedWeapon) currentSelectedWeapon->C4Fire();
}

void PlayerWeapons::IdleRemoteC4() {
  if (currentSelectedWeapon) currentSelectedWeapon->C4idle();
}

// ---------------------------------------------------------------------------------------------
// Every frame (local player)

void PlayerWeapons::Update() {
  if (!isLocal_) return;
  GameSettings& gs = GameSettings::Get();
  const float dt = app().time.deltaTime;

  // 1. An owned grenade or flashbang shows one in hand.
  if (selectedGrenade == kOwnedGrenade)
    if (WeaponSet* e = Owned(Grenade, kOwnedGrenade)) e->bulletsPerClip = 1;
  if (selectedFlash == kOwnedFlash)
    if (WeaponSet* e = Owned(Flash, kOwnedFlash)) e->bulletsPerClip = 1;

  // 2.
  if (gs.menuOpened) {
    // The return leaves the input flags as they are, since the steps that consume them come later.
    isFiring = false;
    return;
  }

  // 3. Slot change: the touch button only increments, the wrap makes it a cycle.
  if (gs.input.switchWeaponIndex != previousWeaponIndex) {
    // With a primary, 4 wraps to 1; without one, 3 already does. The wrapped value is what gets
    // remembered, so the next frame sees no change.
    const int top = HasPrimary() ? 3 : 2;
    if (gs.input.switchWeaponIndex > top || gs.input.switchWeaponIndex < 1) gs.input.switchWeaponIndex = 1;
    previousWeaponIndex = gs.input.switchWeaponIndex;
    GetWeaponToSelect(gs.input.switchWeaponIndex);
  }

  // 4. The bomb carrier draws the bomb once per life.
  if (modes::Find(gs.currentGameMode).bombRounds() && playerNetwork && playerNetwork->playerTeam == wire::Team::B &&
      !MeC4 && (playerNetwork->MeName == gs.C4Who || (fpsController && fpsController->C4XTG))) {
    Invoke("SwitchWeaponC4Show", kShowBombDelay, [this] { SwitchWeaponC4Show(); });
    // Set at once and not when the delayed call runs, otherwise each frame of the 0.5 s delay
    // would queue another draw. QuickSetup resets it.
    MeC4 = true;
  }

  // 5.
  FPSWeapon* w = currentSelectedWeapon;
  if (!w || !w->wSettings) return;
  const WeaponSet& ws = *w->wSettings;

  // 6.
  if (gs.input.mobileReloading && !w->isReloading) w->ReloadRemote();
  // Dropped even when the weapon is already reloading, so the press does not start another reload
  // afterwards.
  gs.input.mobileReloading = false;

  // 7. Trigger.
  const FireType type = ws.fireType;
  if (IsAutomatic(type)) {
    if (gs.input.mobileFiring)
      w->Fire();
    else
      isFiring = false;
  } else if (type == FireType::GRENADE_LAUNCHER || type == FireType::FlashBang) {
    // Two inputs drive a throwable: the fire button calls Fire2, and the separate shoot flag makes
    // the throw through Fire. The throw sets the owned index to 0, which also stops step 1 from
    // putting a round back, and the primary or secondary weapon returns 0.75 s later.
    const bool grenade = type == FireType::GRENADE_LAUNCHER;
    if (gs.input.mobileFiring) w->Fire2();
    if (grenade ? gs.input.grenadeShoot : gs.input.flashShoot) {
      w->Fire();
      (grenade ? selectedGrenade : selectedFlash) = 0;
      isFiring = false;
      Invoke("BombAfter", kBombAfterThrow, [this] { BombAfter(); });
    }
  } else if (type == FireType::C4) {
    if (gs.C4Fire) {
      if (gs.input.mobileFiring) w->Fire();
      isFiring = false;
      Invoke("BombAfter", kBombAfterPlant, [this] { BombAfter(); });
    }
    const bool inSite = fpsController && fpsController->C4tg;
    // AnimOn works as a latch: C4Fire2 is called once on entering the site and not on every frame
    // spent there. Leaving the site or a C4idle request clears it, so planting can begin again.
    if (gs.C4CreateUI && inSite && !gs.AnimOn) {
      gs.AnimOn = true;
      w->C4Fire2();
    } else if (gs.C4CreateUI && !inSite) {
      w->C4idle2();
      gs.AnimOn = false;
    }
    if (gs.C4idle) {
      w->C4idle2();
      gs.AnimOn = false;
    }
  } else {  // single shot per press
    if (gs.input.mobileFiring) {
      w->Fire();
      // Consuming the flag here is what limits a held button to one shot; the automatic branch
      // leaves it set.
      gs.input.mobileFiring = false;
    }
    isFiring = false;
  }

  // 8. Aim toggle.
  if (ws.aimType != AimType::None && gs.input.mobileAiming) {
    isAimed = !isAimed;
    if (isAimed && ws.aimType == AimType::CameraOnly && ws.scopeTexture)
      gs.currentScopeTexture = ws.scopeTexture;
    else
      gs.currentScopeTexture.reset();
  }
  // Cleared for weapons that cannot aim too, so the press does not carry over to the next weapon.
  gs.input.mobileAiming = false;

  // 9. A reloading weapon cannot stay aimed.
  if (w->isReloading) isAimed = false;

  // 10. Zoom.
  const float t = kZoomRate * dt;
  // Each frame covers the fraction 19 * dt of the remaining gap: at 60 frames per second that is
  // about 0.32, so a zoom from 60 to 40 reaches about 53.7 after one frame.
  if (mainPlayerCamera)
    mainPlayerCamera->fieldOfView =
        engine::Mathf::Lerp(mainPlayerCamera->fieldOfView, isAimed ? ws.aimFOV : gs.defaultFOV, t);
  // A zero aimOffset means the weapon has no aiming position and is not moved.
  if (w->aimOffset != Vector3::zero())
    w->transform().SetLocalPosition(
        Vector3::Lerp(w->transform().localPosition(), isAimed ? w->aimOffset : w->defaultPosition, t));
  // Catches an aim ended by step 9 or by a weapon switch, neither of which touches the scope
  // picture.
  if (!isAimed && gs.currentScopeTexture) gs.currentScopeTexture.reset();

  // 11.
  gs.currentFOV = isAimed ? ws.aimFOV : gs.defaultFOV;
}

// ---------------------------------------------------------------------------------------------
// Weapon bob (every physics step, local player)

void PlayerWeapons::FixedUpdate() {
  if (!isLocal_ || !firstPersonWeapons) return;
  if (fpsController && fpsController->isMoving && fpsController->isGrounded) {
    // The phase advances per physics step, in radians: at speed 6 it is 0.0135 * 6 = 0.081, about
    // 78 steps for a full swing. The holder moves at most 0.0175 either way along its local z.
    currentBobbingSpeed = bobbingSpeed * fpsController->speed;
    const float s = std::sin(timer);
    timer += currentBobbingSpeed;
    if (timer > 2 * std::numbers::pi_v<float>) timer -= 2 * std::numbers::pi_v<float>;
    if (s != 0) {
      Vector3 p = defaultSwayPosition;
      p.z -= s * bobbingAmount;
      firstPersonWeapons->SetLocalPosition(p);
    }
  } else {
    // Restarting the phase makes the next walk begin at sin 0, the rest position, instead of in
    // mid-swing.
    timer = 0;
    firstPersonWeapons->SetLocalPosition(
        Vector3::Lerp(firstPersonWeapons->localPosition(), defaultSwayPosition, 5 * app().time.deltaTime));
  }
}
