#pragma once
// The player object's template: the networked root with its movement, look, inventory and network
// components; the first-person view (camera node, weapon holder, one first-person weapon per
// table entry); the third-person body (team models, hit areas for head, torso and limbs, the bomb
// on the back, one third-person weapon per entry, firing markers); the name tag and the audio
// sources; the guns' shell ejection points and the dresser that puts the owner's rifle skins on
// both copies of each skinnable rifle. The weapon lists come from the weapon table in table order.
#include <memory>

#include "content/WeaponTable.hpp"

namespace engine {
class App;
}

namespace content {

inline constexpr const char* kPlayerTemplate = "Player";

// Geometry of the body, shared with tests and benchmarks that aim at it.
struct PlayerBody {
  static constexpr float kHeight = 2.0f, kRadius = 0.4f;
  static constexpr float kCameraHeight = 1.7f;
  static constexpr float kHeadY = 1.7f, kHeadRadius = 0.15f;
  static constexpr float kTorsoY = 1.2f, kTorsoHalfHeight = 0.35f, kTorsoHalfWidth = 0.25f;
  static constexpr float kLegY = 0.45f;
};

// Registers "Player" built from `table`.
void RegisterPlayerTemplate(engine::App& app, std::shared_ptr<const WeaponTable> table);
// Registers "Player" built from the shipped table; a malformed table throws WeaponTableError.
void RegisterPlayerTemplate(engine::App& app);

}  // namespace content
