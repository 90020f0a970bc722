/*
 * Hands the spot's grenade to the local player when he comes near enough. Start finds the
 * GrenadeOpen on the same object; each physics step measures the distance, reports entering or
 * leaving to the room controller, and on a pickup clears upGrenade, which sets the refill clock
 * going.
 */
#include "combat/GrenadeSpot.hpp"

#include "combat/GrenadeOpen.hpp"
#include "combat/PlayerWeapons.hpp"
#include "engine/App.hpp"
#include "engine/audio/AudioSource.hpp"
#include "match/GameSettings.hpp"
#include "match/RoomController.hpp"
#include "player/PlayerNetwork.hpp"

void GrenadeSpot::Start() {
  thisT = &transform();
  if (!go) go = GetComponent<GrenadeOpen>();
  if (go) go->upGrenade = true;
  if (!rc) rc = GameSettings::Get().rc.get();
}

void GrenadeSpot::FixedUpdate() {
  if (!rc) rc = GameSettings::Get().rc.get();
  PlayerNetwork* me = rc ? rc->ourPlayer.get() : nullptr;
  distance = me ? engine::Vector3::Distance(thisT->position(), me->transform().position()) : -1;
  const bool inside = distance > 0 && distance < distanceToBuyLimit;
  // Writing the shared flag only on a change keeps distant spots from clearing what a nearer one
  // has set.
  if (inside != isInside) {
    isInside = inside;
    if (rc) rc->eneteredGrenadeSpot = inside;
  }
  if (!inside || !me || !go || !go->upGrenade) return;
  PlayerWeapons* w = me->playerWeapons;
  if (!w || w->selectedGrenade == 1) return;  // he owns one already: the spot keeps its grenade
  w->selectedGrenade = 1;
  if (w->Grenade.size() > 1 && w->Grenade[1] && w->Grenade[1]->bulletsPerClip == 0) w->Grenade[1]->bulletsPerClip = 1;
  if (rc->bombDisarm)
    if (auto* source = rc->GetComponent<engine::AudioSource>()) source->PlayOneShot(rc->bombDisarm);
  go->upGrenade = false;
  if (sgr) sgr->SetActive(false);
}
