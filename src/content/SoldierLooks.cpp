/*
 * Recolours the soldier's clothes and swaps the headgear on each LateUpdate, following whichever
 * team model is active.
 */
#include "content/SoldierLooks.hpp"

#include "engine/GameObject.hpp"
#include "engine/ShapeRenderer.hpp"
#include "match/GameSettings.hpp"

namespace content {

namespace {
constexpr float kTrouserShade = 0.6f;
engine::Color Shaded(engine::Color a, float shade) { return {a.r * shade, a.g * shade, a.b * shade, 1}; }
}  // namespace

// Null pointers count as inactive. If both models or neither are active the result is false, so
// the body wears team A's colour and the Counter gear.
bool SoldierLooks::ShowsTeror() const { return teror && teror->activeSelf() && !(counter && counter->activeSelf()); }

void SoldierLooks::LateUpdate() {
  const bool b = ShowsTeror();
  const GameSettings& gs = GameSettings::Get();
  const engine::Color team = b ? gs.teamBColor : gs.teamAColor;
  for (engine::ShapeRenderer* s : clothes) s->color = Shaded(team, 1);
  for (engine::ShapeRenderer* s : trousers) s->color = Shaded(team, kTrouserShade);
  for (engine::ShapeRenderer* s : counterGear) s->visible = !b;
  for (engine::ShapeRenderer* s : terorGear) s->visible = b;
}

}  // namespace content
