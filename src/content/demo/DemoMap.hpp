#pragma once
// The demo's map: the physics fixture map with a visible shape on every collider (trigger volumes
// translucent), and a few capsules standing in for players.
namespace engine {
class App;
class Collider;
struct Color;
}  // namespace engine

namespace content::demo {

void BuildDemoMap(engine::App& app);
// Adds a ShapeRenderer of the collider's shape and placement to its object.
void ShowCollider(engine::Collider& collider, engine::Color color);

}  // namespace content::demo
