#pragma once
// The rifles' skin assets from assets/skins/skins.json: one SOCWeapon per rifle in the resource
// folder "weapons", in the order ak47, aug, famas, m4a1, each skin with its view-model tints and
// its world-model tint.
#include <filesystem>

namespace engine {
class App;
}

namespace content {

// Registers the skins with the App's resources; a missing or bad file is logged and registers
// nothing (the launcher then shows the fatal-error popup).
void RegisterSkins(engine::App& app, const std::filesystem::path& file = {});

}  // namespace content
