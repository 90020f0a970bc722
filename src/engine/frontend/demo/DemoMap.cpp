/*
 * Fills the app with six coloured boxes: a floor, three walls, a tilted ramp and a low step, each
 * an object with one ShapeRenderer made by Box.
 */
#include "engine/frontend/demo/DemoMap.hpp"

#include "engine/App.hpp"
#include "engine/ShapeRenderer.hpp"

namespace engine::frontend::demo {

namespace {

void Box(App& app, const char* name, Vector3 pos, Vector3 size, Color c, Vector3 euler = {}) {
  GameObject& o = app.CreateObject(name);
  o.transform().SetPosition(pos);
  o.transform().SetRotation(Quaternion::Euler(euler));
  auto& s = o.AddComponent<ShapeRenderer>();
  s.size = size;
  s.color = c;
}

}  // namespace

void BuildDemoMap(App& app) {
  // Centred at y = -0.5 and 1 high, the floor has its top at y = 0, where the 4-high walls centred
  // at y = 2 begin.
  Box(app, "Floor", {0, -0.5f, 0}, {40, 1, 40}, Color(0.42f, 0.45f, 0.4f));
  Box(app, "WallNorth", {0, 2, 20}, {40, 4, 1}, Color(0.6f, 0.55f, 0.5f));
  Box(app, "WallWest", {-20, 2, 0}, {1, 4, 40}, Color(0.55f, 0.5f, 0.45f));
  Box(app, "WallEast", {20, 2, 0}, {1, 4, 40}, Color(0.55f, 0.5f, 0.45f));
  Box(app, "Ramp", {-6, 1, 6}, {4, 0.4f, 8}, Color(0.7f, 0.4f, 0.3f), {-15, 0, 0});
  Box(app, "Step", {5, 0.15f, 2}, {4, 0.3f, 4}, Color(0.3f, 0.5f, 0.7f));
}

}  // namespace engine::frontend::demo
