#pragma once
// The skin asset of one rifle: its key and its skins in the order of the rifle's skin enumeration.
// The assets load from the resource folder "weapons" in the order ak47, aug, famas, m4a1.
#include <string>
#include <vector>

#include "account/CWeapon.hpp"

namespace Quorvel {

struct SOCWeapon {
  std::string name;
  std::vector<CWeapon> weapons;

  static constexpr const char* kResourceFolder = "weapons";
};

}  // namespace Quorvel
