#pragma once
// The in-match purchase window on the round controller's object; the round controller enables it
// exactly while its showBuyMenu flag is set and opens it on the secondary weapons. Only what the
// round controller touches is here so far; the lists, prices and drawing come with the menu itself.
#include "engine/Component.hpp"

class BuyMenu : public engine::Component {
 public:
  enum class BuySection { Primary = 0, Secondary = 1, Special = 2, Sniper = 3, ShotGuns = 4, HalfPrimary = 5 };

  int lastSelectedWeapon = 0;
  BuySection buySection = BuySection::Secondary;

  // Price of the chosen entry in section `type` (1 primary ... 5 flashbang), -1 for any other
  // type; the lists it prices come with the menu itself, so until then nothing has a price.
  int GetWeaponCost(int /*type*/) const { return -1; }
  // Hands the choices to the local player's inventory (the round controller schedules it after a spawn).
  void ApplySelectedWeapons() {}
  // Back to the default loadout after the local player's death.
  void ResetSelectedWeapons() {}
};
