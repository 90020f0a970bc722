#pragma once
// The weapon table (assets/weapons.json): every weapon entry of the player template, list by list,
// in inventory order. The order is the wire's weapon numbering, so every client must read the same
// file. A malformed or incomplete table is refused with a message naming the entry and the field.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "combat/WeaponSet.hpp"

namespace content {

class WeaponTableError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct WeaponEntry {
  std::string name;  // the weapon object's name: its identity in the buy menu and the kill feed
  int price = 0;
  FireType fireType = FireType::MachineGun;
  float timeToDeploy = 1, reloadTime = 1, fireRate = 0.05f;
  float clipOutTime = 0, clipInTime = 0, clipPullTime = 0;
  int bulletsPerClip = 30, reserveBullets = 150;
  int headDamage = 30, torsoDamage = 15, limbsDamage = 10;
  AimType aimType = AimType::None;
  float aimFOV = 60;
  float highestBulletSpread = 2, timeToSpreadCooldown = 1;
  std::string skin;  // the rifle key whose skins the entry's models wear ("ak47", "aug", "famas", "m4a1"), or none
};

struct WeaponTable {
  // The six lists in inventory order: primary, secondary, special, grenade, flashbang, bomb.
  std::vector<WeaponEntry> primary, secondary, special, grenade, flashbang, bomb;

  // Smallest list sizes the index conventions need.
  static constexpr size_t kMinPrimary = 16, kMinSecondary = 5, kMinSpecial = 1, kMinGrenade = 2, kMinFlash = 3,
                          kMinBomb = 1;

  // Parses the table's text; `source` names it in error messages.
  static WeaponTable Parse(std::string_view text, const std::string& source);
  static WeaponTable Load(const std::filesystem::path& path);
  // assets/weapons.json of the assets folder ($VANTRELL_ASSETS_DIR or the source tree's).
  static std::filesystem::path DefaultPath();
};

}  // namespace content
