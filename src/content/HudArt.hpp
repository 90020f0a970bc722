#pragma once
// The HUD's sprites, painted in code at start: panels, round bars, the stick, round buttons and their
// icons, crosshair white, hit marker, bomb progress, scope. One set per App, made on first use.
#include <memory>
#include <string>

#include "combat/WeaponSet.hpp"
#include "engine/Texture.hpp"

class MultiplayerChat;
class RoomUI;
class Scoreboard;

namespace content {

// The sprite of that name ("white", "hitDetector", "hp", "cash", "buy", "shield", "round", "roundFFA",
// "roundBomb", "bombFill", "bombBorder", "stickRing", "button", "stickKnob", "fire", "reload", "aim",
// "jump", "crouch", "switch", "c4", "c4Back", "defuse", "grenade", "flash", "scope"; the kill feed's
// "w_pistol", "w_dual", "w_rifle", "w_smg", "w_shotgun", "w_sniper", "w_mg", "w_knife", "w_grenade",
// "headshot", "fall"; "pause", "radar" and its blips "blipMate"/"blipEnemy"/"blipBomb", the round banners
// "bannerA"/"bannerB", the team chooser's "chooseA"/"chooseB" and "leaving"); null for an unknown name.
std::shared_ptr<const engine::Sprite> HudSprite(const std::string& name);

// The picture of a sprite above as a texture (for the immediate-mode GUI).
std::shared_ptr<const engine::Texture2D> HudTexture(const std::string& name);

// The buy menu's picture of a weapon of that behaviour class.
std::shared_ptr<engine::Texture2D> WeaponPreview(FireType type);

// Fill the picture fields of the HUD, the chat overlay and the scoreboard, as a scene would.
void AssignHudSprites(RoomUI& ui);
void AssignChatTextures(MultiplayerChat& chat);
void AssignScoreboardTextures(Scoreboard& board);

}  // namespace content
