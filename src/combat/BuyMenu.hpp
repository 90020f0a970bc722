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
};
