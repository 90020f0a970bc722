// What RoomUI reads of the local player and asks of its weapons: the one place the HUD meets the
// player entity.
#include "hud/RoomUI.hpp"
#include "match/RoomController.hpp"
#include "player/PlayerNetwork.hpp"

RoomUI::LocalPlayer RoomUI::ReadLocalPlayer() const {
  LocalPlayer me;
  PlayerNetwork* p = rc ? rc->ourPlayer.get() : nullptr;
  if (!p) return me;
  me.alive = true;
  me.killed = p->playerKilled;
  me.name = p->MeName;
  me.team = p->playerTeam;
  return me;
}

void RoomUI::SwitchWeapon(WeaponSwitch) const {}

void RoomUI::DiffuseC4() const {}
