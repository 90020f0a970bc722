#pragma once
// The HUD's sprites, painted in code at start: panels, round bars, the stick, round buttons and their
// icons, crosshair white, hit marker, bomb progress, scope. One set per App, made on first use.
#include <memory>
#include <string>

#include "engine/Texture.hpp"

class RoomUI;

namespace content {

// The sprite of that name ("white", "hitDetector", "hp", "cash", "buy", "shield", "round", "roundFFA",
// "roundBomb", "bombFill", "bombBorder", "stickRing", "button", "stickKnob", "fire", "reload", "aim",
// "jump", "crouch", "switch", "c4", "c4Back", "defuse", "grenade", "flash", "scope"); null for an unknown name.
std::shared_ptr<const engine::Sprite> HudSprite(const std::string& name);

// Fills every sprite field of the HUD, as a scene would.
void AssignHudSprites(RoomUI& ui);

}  // namespace content
