/*
 * Holds one builder function for each object that weapons leave in the world, and registers them
 * under the names the rest of the game creates them by. A builder gets an empty root, adds
 * colliders, body and script, and then hangs the visible parts below as children. The scripts
 * receive raw pointers to those children or to components of the root, so the parts must stay in
 * the same hierarchy as the script. The bomb, grenade and flashbang refer to the explosion by
 * template name only, so the order of registration does not matter.
 */
#include "content/ThrowableTemplates.hpp"

#include "combat/ExplosionScript.hpp"
#include "combat/FlashBang.hpp"
#include "combat/Grenade.hpp"
#include "engine/App.hpp"
#include "engine/Light.hpp"
#include "engine/ShapeRenderer.hpp"
#include "engine/audio/AudioClip.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/physics/SphereCollider.hpp"
#include "match/Wire.hpp"
#include "platform/rooms/NetworkView.hpp"
#include "player/C4.hpp"

namespace content {

using engine::Color;
using engine::GameObject;
using engine::Vector3;

namespace {

// The fuses and sizes of the thrown objects (the weapons' throw forces are in the player template).
constexpr float kGrenadeFuse = 2.5f, kFlashFuse = 1.6f;
constexpr float kGrenadeRadius = 0.08f, kGrenadeMass = 0.4f;
constexpr float kBombDefuseReach = 1.5f;  // half-size of the planted bomb's "C4" volume

// The child gets no offset here; a caller that wants one sets the local position afterwards.
GameObject& Child(GameObject& parent, const char* name) {
  GameObject& o = parent.scene().CreateObject(name);
  o.transform().SetParent(&parent.transform(), false);
  return o;
}

// Returns the renderer so that a caller can still move the shape off the object's origin, as the
// bomb model does with `center`.
engine::ShapeRenderer& Shape(GameObject& o, engine::ShapeRenderer::Shape shape, Vector3 size, Color color) {
  auto& s = o.AddComponent<engine::ShapeRenderer>();
  s.shape = shape;
  s.size = size;
  s.color = color;
  return s;
}

// Shared by the bomb box and both grenades. A ball 0.16 across at 20 units a second covers 0.2 in
// a hundredth of a second, more than its own width, so checks at separate positions could miss a
// thin wall.
engine::Rigidbody& ThrownBody(GameObject& root, float mass) {
  auto& rb = root.AddComponent<engine::Rigidbody>();
  rb.SetMass(mass);
  rb.SetCollisionDetectionMode(engine::CollisionDetectionMode::Continuous);
  return rb;
}

// The planted bomb gets no rigidbody, so physics does not move it from where it is created. It
// carries a network view, unlike the other templates here.
void BuildBomb(GameObject& root) {
  root.AddComponent<platform::NetworkView>();
  auto& bomb = root.AddComponent<C4>();
  root.AddComponent<engine::AudioSource>();
  bomb.particleEffect = kExplosionTemplate;
  bomb.pip = engine::AudioClip::Beep("c4-beep", 1400, 0.08f);
  bomb.explode = engine::AudioClip::Shot("c4-explode");
  bomb.bombpl = engine::AudioClip::Beep("c4-planted", 660, 0.3f);
  // Team A players inside this volume may defuse.
  GameObject& volume = Child(root, "C4Volume");
  volume.SetTag("C4");
  // A half-size of 1.5 is doubled to a cube 3 on a side, centred on the bomb, so it reaches 1.5 in
  // each direction, downwards too.
  volume.AddComponent<engine::BoxCollider>(Vector3::one() * (2 * kBombDefuseReach), Vector3::zero(), true);
  GameObject& model = Child(root, "C4Model");
  // The box is 0.12 high and its centre is raised by half of that, so its underside lies level
  // with the root's origin.
  Shape(model, engine::ShapeRenderer::Shape::Box, {0.35f, 0.12f, 0.25f}, Color(0.7f, 0.62f, 0.42f, 1)).center =
      Vector3(0, 0.06f, 0);
  bomb.C4Tp = &model;
  GameObject& light = Child(root, wire::scene::BombLight);
  light.transform().SetLocalPosition({0, 0.2f, 0});
  auto& l = light.AddComponent<engine::Light>();
  l.type = engine::Light::Type::Point;
  l.color = Color(1, 0.1f, 0.1f, 1);
  l.range = 3;
  // The script is given the light's object, not the Light component on it.
  bomb.fadeLight = &light;
}

// Two colliders do separate jobs: the small one on the root is the box's solid body, the 1-unit
// cube on the child is the pick-up reach, 0.325 beyond the box on each side in x. Both objects
// carry the same tag, so a contact with either one reads as the bomb box.
void BuildBombBox(GameObject& root) {
  root.SetTag("C4Box");
  root.AddComponent<engine::BoxCollider>(Vector3(0.35f, 0.15f, 0.25f));
  ThrownBody(root, 1.5f);
  // A team B player touching the box picks the bomb up.
  GameObject& pickUp = Child(root, "C4BoxPickUp");
  pickUp.SetTag("C4Box");
  pickUp.AddComponent<engine::BoxCollider>(Vector3(1, 1, 1), Vector3::zero(), true);
  Shape(root, engine::ShapeRenderer::Shape::Box, {0.35f, 0.15f, 0.25f}, Color(0.7f, 0.62f, 0.42f, 1));
}

void BuildGrenade(GameObject& root) {
  root.AddComponent<engine::SphereCollider>(kGrenadeRadius).SetBounciness(0.35f);
  ThrownBody(root, kGrenadeMass);
  root.AddComponent<engine::AudioSource>();
  auto& g = root.AddComponent<Grenade>();
  g.timeLeft = kGrenadeFuse;
  g.particleEffect = kExplosionTemplate;
  g.BomBsound = engine::AudioClip::Shot("grenade-explode");
  GameObject& model = Child(root, "GrenadeModel");
  // The size is a diameter: 2 * 0.08 = 0.16, so the drawn ball matches the collider.
  Shape(model, engine::ShapeRenderer::Shape::Sphere, Vector3::one() * (2 * kGrenadeRadius),
        Color(0.3f, 0.38f, 0.2f, 1));
  g.GrenadeTp = &model;
}

// Uses the grenade's radius, bounce and mass, so the same throw carries both alike; only the fuse
// is shorter, 1.6 against 2.5.
void BuildFlash(GameObject& root) {
  root.AddComponent<engine::SphereCollider>(kGrenadeRadius).SetBounciness(0.35f);
  ThrownBody(root, kGrenadeMass);
  auto& f = root.AddComponent<FlashBang>();
  f.timeLeft = kFlashFuse;
  f.particleEffect = kExplosionTemplate;
  GameObject& top = Child(root, "FlashTop");
  Shape(top, engine::ShapeRenderer::Shape::Sphere, Vector3::one() * (2 * kGrenadeRadius), Color(0.75f, 0.78f, 0.8f, 1));
  GameObject& down = Child(root, "FlashDown");
  // The box spans -0.09 to -0.03 in y and the ball ends at -0.08, so the two overlap and the box
  // shows 0.01 below.
  down.transform().SetLocalPosition({0, -0.06f, 0});
  Shape(down, engine::ShapeRenderer::Shape::Box, {0.05f, 0.06f, 0.05f}, Color(0.2f, 0.2f, 0.22f, 1));
  f.FlashTP = &top;
  f.FlashDw = &down;
}

void BuildExplosion(GameObject& root) {
  auto& fx = root.AddComponent<ExplosionScript>();
  auto& light = root.AddComponent<engine::Light>();
  light.type = engine::Light::Type::Point;
  light.color = Color(1, 0.7f, 0.3f, 1);
  light.intensity = 4;
  light.range = 12;
  // The light starts switched off; the script gets it through `lightFlash`.
  light.SetEnabled(false);
  fx.lightFlash = &light;
  fx.audioSource = &root.AddComponent<engine::AudioSource>();
  fx.explosionSounds = {engine::AudioClip::Shot("explosion-1"), engine::AudioClip::Shot("explosion-2")};
  Shape(root, engine::ShapeRenderer::Shape::Sphere, Vector3::one() * 3, Color(1, 0.55f, 0.15f, 0.7f));
}

}  // namespace

void RegisterThrowableTemplates(engine::App& app) {
  app.templates.Register(kBombTemplate, BuildBomb);
  app.templates.Register(kBombBoxTemplate, BuildBombBox);
  app.templates.Register(kGrenadeTemplate, BuildGrenade);
  app.templates.Register(kFlashTemplate, BuildFlash);
  app.templates.Register(kExplosionTemplate, BuildExplosion);
}

}  // namespace content
