// What RoomUI reads of the local player and asks of its weapons: the one place the HUD meets the
// player entity.
#include "combat/FPSController.hpp"
#include "combat/FPSWeapon.hpp"
#include "combat/PlayerWeapons.hpp"
#include "combat/SoldierAnimation.hpp"
#include "combat/WeaponSet.hpp"
#include "hud/RoomUI.hpp"
#include "match/RoomController.hpp"
#include "player/PlayerNetwork.hpp"

namespace {

// Null while the controller is unset and also while it holds no player object, so callers test one
// pointer for both cases.
PlayerNetwork* Local(const RoomController* rc) { return rc ? rc->ourPlayer.get() : nullptr; }

}  // namespace

// Fills a fresh snapshot from the outside in and returns at the first missing piece, leaving later
// fields at their defaults. A player holding no weapon still gets team and grenade selection, but
// clip and reserve read 0; check hasWeapon before using them.
RoomUI::LocalPlayer RoomUI::ReadLocalPlayer() const {
  LocalPlayer me;
  PlayerNetwork* p = Local(rc);
  if (!p) return me;
  me.alive = true;
  me.killed = p->playerKilled;
  me.name = p->MeName;
  me.team = p->playerTeam;
  me.moving =
      (p->fpsController && p->fpsController->isMoving) || (p->soldierAnimation && p->soldierAnimation->isMoving);
  const PlayerWeapons* w = p->playerWeapons;
  if (!w) return me;
  me.hasInventory = true;
  me.selectedGrenade = w->selectedGrenade;
  me.selectedFlash = w->selectedFlash;
  const FPSWeapon* current = w->currentSelectedWeapon;
  // Ammo and fire type both come from wSettings, so a weapon without it counts as no weapon.
  if (!current || !current->wSettings) return me;
  me.hasWeapon = true;
  me.weaponName = current->weaponName;
  me.clip = current->wSettings->bulletsPerClip;
  me.reserve = current->wSettings->reserveBullets;
  const FireType type = current->wSettings->fireType;
  me.weaponIsBomb = type == FireType::C4;
  me.weaponIsBoltSniper = type == FireType::SniperRifle;
  // The bolt rifle sets both sniper flags, the automatic one just this flag. RefreshHud hides the
  // crosshair for either, but blanks cash and scores for the bolt rifle alone.
  me.weaponIsSniper = type == FireType::SniperRifle || type == FireType::SniperRifleAuto;
  me.weaponIsGrenade = type == FireType::GRENADE_LAUNCHER;
  me.weaponIsFlash = type == FireType::FlashBang;
  return me;
}

void RoomUI::SwitchWeapon(WeaponSwitch which) const {
  PlayerNetwork* p = Local(rc);
  if (!p || !p->playerWeapons) return;
  switch (which) {
    case WeaponSwitch::Grenade:
      p->playerWeapons->SwitchWeaponGrenade();
      break;
    case WeaponSwitch::Flash:
      p->playerWeapons->SwitchWeaponFlash();
      break;
    case WeaponSwitch::Bomb:
      p->playerWeapons->SwitchWeaponC4();
      break;
  }
}

void RoomUI::DiffuseC4() const {
  if (PlayerNetwork* p = Local(rc)) p->DiffuseC4();
}
