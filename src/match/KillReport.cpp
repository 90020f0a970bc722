/*
 * Builds the usual weapon label first, then lets the body part replace or extend it.
 */
#include "match/KillReport.hpp"

KillReport KillReport::For(const std::string& victimName, wire::Team victimTeam, bool victimIsKiller,
                           const std::string& lastWeaponName, int lastBodyPart) {
  KillReport r;
  r.killedName = victimIsKiller ? std::string("  ") : victimName;
  r.weaponName = std::string(15, ' ') + "[" + lastWeaponName + "]";
  r.killedTeam = victimTeam;
  // A fall drops both lastWeaponName and the victim's team; a head hit only appends, as in
  // "[X]Hd".
  if (lastBodyPart == kFallPart) {
    r.weaponName = std::string(22, ' ') + "[SK]";
    r.killedTeam = wire::Team::None;
  } else if (lastBodyPart == 0) {
    r.weaponName += "Hd";
  }
  return r;
}
