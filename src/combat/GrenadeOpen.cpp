/*
 * While its spot is empty, counts down, then shows the grenade again and rearms the clock.
 */
#include "combat/GrenadeOpen.hpp"

#include "engine/App.hpp"

void GrenadeOpen::FixedUpdate() {
  if (upGrenade) return;
  timeLeftShow -= app().time.deltaTime;
  if (timeLeftShow < 0) {
    upGrenade = true;
    if (GrenadeDownMe) GrenadeDownMe->SetActive(true);
    timeLeftShow = kRefillSeconds;
  }
}
