#pragma once
// The kill feed texts of a kill that the local player scored, as its client knows the last hit:
// the weapon's name in brackets after fifteen spaces ("Hd" after a head shot), "GRENADE" and "C4"
// for the explosions, twenty-two spaces and "[SK]" for a fall (which names no victim team), and
// "  " in place of the victim's name when the killer killed himself. Pure, and tested with its table.
#include <string>

#include "match/Wire.hpp"

struct KillReport {
  std::string killedName;
  std::string weaponName;
  wire::Team killedTeam = wire::Team::None;

  static constexpr int kFallPart = -35;  // the body part a fall reports

  // `lastWeaponName` and `lastBodyPart` are what the killer's client noted at its last hit on the
  // victim ("GRENADE" / "C4" for explosions, body part 0 head, -35 a fall).
  static KillReport For(const std::string& victimName, wire::Team victimTeam, bool victimIsKiller,
                        const std::string& lastWeaponName, int lastBodyPart);

  bool operator==(const KillReport&) const = default;
};
