#include "content/SoldierLooks.hpp"

#include "engine/GameObject.hpp"
#include "engine/ShapeRenderer.hpp"
#include "match/GameSettings.hpp"

namespace content {

namespace {
constexpr float kTrouserShade = 0.6f;
engine::Color Times(engine::Color a, engine::Color b, float shade = 1) {
  return {a.r * b.r * shade, a.g * b.g * shade, a.b * b.b * shade, 1};
}
}  // namespace

bool SoldierLooks::ShowsTeror() const { return teror && teror->activeSelf() && !(counter && counter->activeSelf()); }

void SoldierLooks::LateUpdate() {
  const bool b = ShowsTeror();
  const GameSettings& gs = GameSettings::Get();
  const engine::Color team = b ? gs.teamBColor : gs.teamAColor;
  for (engine::ShapeRenderer* s : clothes) s->color = Times(team, tint);
  for (engine::ShapeRenderer* s : trousers) s->color = Times(team, tint, kTrouserShade);
  for (engine::ShapeRenderer* s : counterGear) s->visible = !b;
  for (engine::ShapeRenderer* s : terorGear) s->visible = b;
}

}  // namespace content
