#pragma once
// The four rifles' skin enumerations (value order = index in the rifle's skins) and their numeric
// values.
#include <cstddef>

namespace Quorvel {

enum class CWeapon_AK47 { Default, Anubis, Astro, Blood, Grafiti, Horus, Misty, Wasteland };
enum class CWeapon_Aug { Default, Colorful };
enum class CWeapon_Famas { Default, Pixel, Pulse };
enum class CWeapon_M4A1 { Default, Condemn, Condor, Decimator, Dragon, GoldenCoin, Hellfire, HyperBeast, Toxicator };

// How many values each enumeration has.
template <class T>
struct SkinCount;
template <>
struct SkinCount<CWeapon_AK47> {
  static constexpr int value = 8;
};
template <>
struct SkinCount<CWeapon_Aug> {
  static constexpr int value = 2;
};
template <>
struct SkinCount<CWeapon_Famas> {
  static constexpr int value = 3;
};
template <>
struct SkinCount<CWeapon_M4A1> {
  static constexpr int value = 9;
};

struct CWeaponExtension {
  static int CWeaponId(CWeapon_AK47 e) { return static_cast<int>(e); }
  static int CWeaponId(CWeapon_Aug e) { return static_cast<int>(e); }
  static int CWeaponId(CWeapon_Famas e) { return static_cast<int>(e); }
  static int CWeaponId(CWeapon_M4A1 e) { return static_cast<int>(e); }
};

}  // namespace Quorvel
