#include "content/CasingTemplates.hpp"

#include <memory>
#include <vector>

#include "combat/CasingScript.hpp"
#include "combat/FPSController.hpp"
#include "content/Sounds.hpp"
#include "engine/App.hpp"
#include "engine/ShapeRenderer.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/Rigidbody.hpp"

namespace content {

namespace {

using engine::Color;
using engine::GameObject;
using engine::Vector3;

const Color kBrass{0.86f, 0.66f, 0.24f, 1};
const Color kShellHull{0.68f, 0.1f, 0.08f, 1};

// One kind of shell. The body weighs the engine's default 1 kg, so the forces (newtons, over one
// 0.02 s physics step) give speeds of force / 50 m/s: 1.6 to 3 m/s to the gun's right and 1 to
// 2 m/s up; the torques spin it at roughly 5 to 15 turns a second.
struct CasingKind {
  const char* name;
  Vector3 size;  // x and y across, z along the barrel (metres)
  float minimumXForce, maximumXForce, minimumYForce, maximumYForce;
  float minimumRotation, maximumRotation;
  float despawnTime;  // seconds
  bool shotgun;       // a red hull on a brass head, a duller clink
};

constexpr CasingKind kKinds[] = {
    {kPistolCasingTemplate, {0.011f, 0.011f, 0.02f}, 80, 120, 60, 100, -0.06f, 0.06f, 2},
    {kRifleCasingTemplate, {0.012f, 0.012f, 0.045f}, 100, 150, 50, 90, -0.15f, 0.15f, 2},
    {kShotgunShellTemplate, {0.022f, 0.022f, 0.065f}, 60, 100, 40, 70, -0.3f, 0.3f, 2, true},
};

constexpr float kBounciness = 0.3f, kAngularDrag = 0.8f;

engine::ShapeRenderer& Shape(GameObject& o, Vector3 center, Vector3 size, Color color) {
  auto& s = o.AddComponent<engine::ShapeRenderer>();
  s.shape = engine::ShapeRenderer::Shape::Box;
  s.center = center;
  s.size = size;
  s.color = color;
  return s;
}

void BuildCasing(GameObject& root, const CasingKind& kind, const std::vector<WeaponSet::Clip>& sounds) {
  // The own player passes through this layer, so a shell thrown out beside the eyes never pushes
  // the one who fired it; the others' bodies are on that player's layer too.
  root.SetLayer(FPSController::kIgnoredLayer);
  root.AddComponent<engine::BoxCollider>(kind.size).SetBounciness(kBounciness);
  auto& body = root.AddComponent<engine::Rigidbody>();
  body.SetAngularDrag(kAngularDrag);
  // Small and fast: swept, so that it cannot fall through the floor.
  body.SetCollisionDetectionMode(engine::CollisionDetectionMode::Continuous);
  if (kind.shotgun) {
    const float head = kind.size.z * 0.3f;
    Shape(root, {0, 0, -kind.size.z / 2 + head / 2}, {kind.size.x * 1.05f, kind.size.y * 1.05f, head}, kBrass);
    Shape(root, {0, 0, head / 2}, {kind.size.x, kind.size.y, kind.size.z - head}, kShellHull);
  } else {
    Shape(root, {}, kind.size, kBrass);
  }
  auto& casing = root.AddComponent<CasingScript>();
  casing.minimumXForce = kind.minimumXForce;
  casing.maximumXForce = kind.maximumXForce;
  casing.minimumYForce = kind.minimumYForce;
  casing.maximumYForce = kind.maximumYForce;
  casing.minimumRotation = kind.minimumRotation;
  casing.maximumRotation = kind.maximumRotation;
  casing.despawnTime = kind.despawnTime;
  casing.casingSounds = sounds;
  casing.audioSource = &root.AddComponent<engine::AudioSource>();
}

}  // namespace

const char* CasingTemplateFor(FireType type) {
  switch (type) {
    case FireType::Pistol:
    case FireType::MachinePistol:
    case FireType::Dual:
      return kPistolCasingTemplate;
    case FireType::Shotgun:
      return kShotgunShellTemplate;
    case FireType::MachineGun:
    case FireType::SniperRifle:
    case FireType::SniperRifleAuto:
    case FireType::m246:
      return kRifleCasingTemplate;
    default:
      return nullptr;
  }
}

void RegisterCasingTemplates(engine::App& app) {
  auto sounds = std::make_shared<const CasingSounds>(MakeCasingSounds());
  for (const CasingKind& kind : kKinds)
    app.templates.Register(kind.name, [&kind, sounds](GameObject& root) {
      BuildCasing(root, kind, kind.shotgun ? sounds->shell : sounds->brass);
    });
}

}  // namespace content
