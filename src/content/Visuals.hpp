#pragma once
// The looks of the player template made of simple shapes: the remote body (bones carrying shapes,
// posed by SoldierAnimation, coloured by SoldierLooks), each weapon's model by its class, the
// first-person arms and the muzzle flashes.
#include <vector>

#include "combat/WeaponSet.hpp"
#include "engine/Math.hpp"

namespace engine {
class GameObject;
}
class SoldierAnimation;

namespace content {

// Builds the skeleton, its shapes, the clip player and the body's clips under `body` (the third
// person view) and hands the bones and clips to `anim`; `counter` and `teror` are the team models.
void BuildSoldierBody(engine::GameObject& body, SoldierAnimation& anim, engine::GameObject& counter,
                      engine::GameObject& teror);
// The node under a weapon's "Model" that holds the parts a rifle skin tints.
inline constexpr const char* kSkinnedPartsName = "Skinned";
// Adds the model of a weapon of class `type` to `weapon` (in the holder's space, +z forward);
// first-person copies get the arms holding it. Returns the node of the parts a skin tints (a
// rifle's body, stock and grip, magazine, in that order), or null for a model that wears none.
engine::GameObject* AddWeaponLook(engine::GameObject& weapon, FireType type, bool firstPerson);
// The look of a map box of `size` and `color`: with `trims` a skirting at its foot and a cap on
// top; for metal ("Metal" surfaces) ribs or plate seams.
void AddSurfaceLook(engine::GameObject& box, engine::Vector3 size, engine::Color color, bool metal, bool trims);
// The end of the barrel of a weapon model of class `type` in the holder's space (the second gun
// of a pair sits 0.3 m to the left).
engine::Vector3 MuzzlePoint(FireType type, bool firstPerson);
// Where a gun of class `type` throws its shells out, in the holder's space (one point a gun; a
// pair's left gun first); none for what ejects nothing.
std::vector<engine::Vector3> CasingPoints(FireType type, bool firstPerson);
// The flash of a shot: a bright shape on the (inactive until fired) flash object.
void AddMuzzleFlashLook(engine::GameObject& flash);
// A tracer streak on `weapon` from `flash` forwards, shown with the flash.
void AddTracerLook(engine::GameObject& weapon, engine::GameObject& flash);

}  // namespace content
