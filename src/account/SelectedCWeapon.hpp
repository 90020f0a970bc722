#pragma once
// The shop's selector of one rifle's skin: steps through the skins of enumeration T without
// wrapping around.
#include <string>

#include "account/CWeaponSkins.hpp"

namespace Quorvel {

template <class T>
class SelectedCWeapon {
 public:
  SelectedCWeapon(std::string key, T value)
      : sclass(std::move(key)), id(value), integer(CWeaponExtension::CWeaponId(value)) {}

  std::string sclass;
  T id;
  int integer = 0;

  // A step past either end keeps the current index.
  T Select(int direction) {
    const int next = integer + direction;
    if (next >= 0 && next < SkinCount<T>::value) integer = next;
    id = static_cast<T>(integer);
    return id;
  }
  // Takes a stored index (out-of-range ones fall back to the first skin).
  void Set(int index) {
    integer = index >= 0 && index < SkinCount<T>::value ? index : 0;
    id = static_cast<T>(integer);
  }
};

}  // namespace Quorvel
