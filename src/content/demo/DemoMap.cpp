#include "content/demo/DemoMap.hpp"

#include <string>

#include "content/FixtureMap.hpp"
#include "engine/App.hpp"
#include "engine/ShapeRenderer.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/CapsuleCollider.hpp"
#include "engine/physics/SphereCollider.hpp"

namespace content::demo {

using namespace engine;

namespace {

// Colours by piece: floor, walls, ramps, the step, and the trigger volumes by their tags.
Color ColorFor(const GameObject& o, bool trigger) {
  // The order of the tests decides: triggers are coloured by tag alone, and for solid pieces the
  // name wins over the "Metal" tag.
  const std::string& n = o.name();
  if (trigger) {
    if (o.CompareTag("Body")) return {0.9f, 0.2f, 0.2f, 0.5f};
    if (o.CompareTag("Sea")) return {0.1f, 0.4f, 0.9f, 0.4f};
    if (o.CompareTag("Ladder")) return {0.9f, 0.8f, 0.2f, 0.4f};
    return {0.2f, 0.9f, 0.4f, 0.35f};  // bomb sites
  }
  if (n == "Floor") return {0.42f, 0.45f, 0.4f};
  // Needs something after "Wall": "WallNorth" matches, while a plain "Wall" falls through to the
  // tag test and the default colour.
  if (n.rfind("Wall", 0) == 0 && n.size() > 4 && n != "Wall") return {0.55f, 0.52f, 0.47f};  // boundary walls
  if (n.find("Ramp") != std::string::npos) return {0.72f, 0.42f, 0.3f};
  if (n == "Step") return {0.3f, 0.5f, 0.72f};
  if (o.CompareTag("Metal")) return {0.5f, 0.56f, 0.62f};
  return {0.68f, 0.63f, 0.55f};
}

}  // namespace

// Copies the measures once, so a collider resized later keeps its old shape. A collider of another
// kind still gets a renderer, with its colour and centre set but shape and size left at their
// defaults.
void ShowCollider(Collider& c, Color color) {
  auto& s = c.gameObject().AddComponent<ShapeRenderer>();
  s.color = color;
  s.center = c.center();
  if (auto* box = dynamic_cast<BoxCollider*>(&c)) {
    s.shape = ShapeRenderer::Shape::Box;
    s.size = box->size();
  } else if (auto* sphere = dynamic_cast<SphereCollider*>(&c)) {
    s.shape = ShapeRenderer::Shape::Sphere;
    s.size = Vector3::one() * (2 * sphere->radius());
  } else if (auto* capsule = dynamic_cast<CapsuleCollider*>(&c)) {
    // The shape renderer's capsules stand along y; others show as their bounding box.
    float d = 2 * capsule->radius(), h = capsule->height();
    // Direction 1 is the y axis. A capsule of radius 0.4 and height 2 becomes a shape of 0.8 by 2
    // by 0.8.
    if (capsule->direction() == 1) {
      s.shape = ShapeRenderer::Shape::Capsule;
      s.size = {d, h, d};
    } else {
      s.shape = ShapeRenderer::Shape::Box;
      s.size = capsule->direction() == 0 ? Vector3(h, d, d) : Vector3(d, d, h);
    }
  }
}

void BuildDemoMap(App& app) {
  GameObject& root = FixtureMap::Build(app.scenes.targetScene());
  for (Collider* c : root.GetComponentsInChildren<Collider>(true))
    ShowCollider(*c, ColorFor(c->gameObject(), c->isTrigger()));

  // Players standing in the open, between the lanes.
  for (int i = 0; i < 4; ++i) {
    GameObject& p = app.CreateObject("Player" + std::to_string(i + 1));
    // Spaces the four along x from -32 to -24.5 and alternates z between 3 and 4. At y 1 a capsule
    // 2 high has its foot at 0.
    p.transform().SetPosition({-32.0f + 2.5f * static_cast<float>(i), 1.0f, 3.0f + static_cast<float>(i % 2)});
    ShowCollider(p.AddComponent<CapsuleCollider>(0.4f, 2.0f),
                 i % 2 ? Color(0.2f, 0.35f, 0.8f) : Color(0.8f, 0.3f, 0.2f));
  }
  GameObject& ball = app.CreateObject("Ball");
  // The height equals the radius, so the ball's lowest point is at y 0.
  ball.transform().SetPosition({-2, 0.6f, 2});
  ShowCollider(ball.AddComponent<SphereCollider>(0.6f), Color(0.9f, 0.85f, 0.3f));
}

}  // namespace content::demo
