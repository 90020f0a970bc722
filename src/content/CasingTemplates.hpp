#pragma once
// The ejected shells the guns throw out (CasingScript on a small brass body): one template per
// kind of round, with the throw, spin and lifetime of each kind in one table (CasingTemplates.cpp).
#include "combat/WeaponSet.hpp"

namespace engine {
class App;
}

namespace content {

inline constexpr const char* kPistolCasingTemplate = "PistolCasing";
inline constexpr const char* kRifleCasingTemplate = "RifleCasing";
inline constexpr const char* kShotgunShellTemplate = "ShotgunShell";

// The casing template a gun of class `type` ejects, or null for what ejects none (knife, grenades,
// the bomb).
const char* CasingTemplateFor(FireType type);

void RegisterCasingTemplates(engine::App& app);

}  // namespace content
