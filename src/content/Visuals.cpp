/*
 * Builds the look of soldiers, weapons, map boxes and shot effects out of plain coloured shapes,
 * with no model files. Node makes an object at a local position and Add puts one shape on it, and
 * the rest is built from these two. A weapon's model, muzzle point and casing ports are separate
 * functions that share the same hand-set measures and the same first-person lift, so a change to
 * one gun's shape has to be carried over to the other two. The soldier's bones are handed to
 * SoldierAnimation to be posed, and its recolourable shapes to SoldierLooks.
 */
#include "content/Visuals.hpp"

#include <string>
#include <vector>

#include "combat/SoldierAnimation.hpp"
#include "content/SoldierLooks.hpp"
#include "content/TracerLook.hpp"
#include "engine/GameObject.hpp"
#include "engine/Scene.hpp"
#include "engine/ShapeRenderer.hpp"
#include "engine/anim/Animation.hpp"

namespace content {

namespace {

using engine::Color;
using engine::GameObject;
using engine::ShapeRenderer;
using engine::Vector3;
using Shape = engine::ShapeRenderer::Shape;

// Body measures (metres, from the body's origin at the feet).
constexpr float kHipsHeight = 0.85f, kSpine1Up = 0.05f, kSpine2Up = 0.3f, kHeadUp = 0.5f;
// Each offset counts from its parent bone, so heights add up: the head is at 0.85 + 0.05 + 0.3 +
// 0.5 = 1.7 and the shoulders at 0.85 + 0.05 + 0.3 + 0.25 = 1.45.
constexpr float kShoulderX = 0.31f, kShoulderUp = 0.25f, kHipX = 0.12f;

// Where the first-person model and arms sit in the weapon holder's space.
const Vector3 kFirstPersonLift{-0.03f, 0.1f, 0.06f};
// The tracer streak: where it starts ahead of the muzzle and how long it is (metres).
constexpr float kTracerStart = 0.4f, kTracerLength = 5;
// Surface trims of the map boxes.
constexpr float kSkirtHeight = 0.3f, kCapHeight = 0.12f, kTrimDepth = 0.04f, kRibSpacing = 3, kRibWidth = 0.12f;

const Color kSkin{0.86f, 0.69f, 0.55f, 1};
const Color kBoots{0.12f, 0.11f, 0.1f, 1};
const Color kGunMetal{0.16f, 0.17f, 0.19f, 1};
const Color kGunDark{0.08f, 0.08f, 0.09f, 1};
const Color kWood{0.42f, 0.27f, 0.14f, 1};
const Color kSteel{0.72f, 0.74f, 0.78f, 1};
const Color kGlove{0.15f, 0.14f, 0.13f, 1};
const Color kSleeve{0.28f, 0.33f, 0.3f, 1};

GameObject& Node(GameObject& parent, const char* name, Vector3 local = {}) {
  GameObject& o = parent.scene().CreateObject(name);
  o.transform().SetParent(&parent.transform(), false);
  o.transform().SetLocalPosition(local);
  return o;
}

// May be called repeatedly on one object: each call adds another renderer, and `center` offsets
// the shape within the object, so one bone can carry several shapes that move as one.
ShapeRenderer& Add(GameObject& o, Shape shape, Vector3 center, Vector3 size, Color color) {
  auto& s = o.AddComponent<ShapeRenderer>();
  s.shape = shape;
  s.center = center;
  s.size = size;
  s.color = color;
  return s;
}

// Only a name and a length are given here; the clip gets no key frames.
ClipPtr Clip(const std::string& name, float length) { return engine::AnimationClip::Make(name, length); }

// The reload clip is null for a class built with `reload` false, so users of the set must check it
// before playing.
WeaponAnimationSet Upper(const std::string& cls, bool reload) {
  return {Clip(cls + "_idle", 2), Clip(cls + "_fire", 0.25f), reload ? Clip(cls + "_reload", 2) : nullptr};
}

AnimationSet Lower(const std::string& stance) {
  return {Clip(stance + "_idle", 2), Clip(stance + "_walk_front", 0.8f), Clip(stance + "_walk_front_left", 0.8f),
          Clip(stance + "_walk_front_right", 0.8f), Clip(stance + "_die", 1.2f)};
}

}  // namespace

// Fills `body` with a bone hierarchy and shapes, and gives `anim` the bones and clips it works
// with. `counter` and `teror` are only stored as pointers in the looks, so both must outlive the
// body. Call it once per body, since each call adds a new set of bones and components.
void BuildSoldierBody(GameObject& body, SoldierAnimation& anim, GameObject& counter, GameObject& teror) {
  auto& player = body.AddComponent<engine::Animation>();
  // Nothing plays by itself; SoldierAnimation decides which clip runs.
  player.playAutomatically = false;
  anim.soldierAnimationComponent = &player;
  auto& looks = body.AddComponent<SoldierLooks>();
  looks.counter = &counter;
  looks.teror = &teror;

  // Bones.
  GameObject& hips = Node(body, "Hips", {0, kHipsHeight, 0});
  // Hips carry both the spine and the legs, so moving them moves the whole figure, while turning a
  // spine bone leaves the legs alone.
  GameObject& spine1 = Node(hips, "Spine1", {0, kSpine1Up, 0});
  GameObject& spine2 = Node(spine1, "Spine2", {0, kSpine2Up, 0});
  GameObject& head = Node(spine2, "HeadBone", {0, kHeadUp, 0});
  GameObject& leftArm = Node(spine2, "LeftArmBone", {-kShoulderX, kShoulderUp, 0});
  GameObject& rightArm = Node(spine2, "RightArmBone", {kShoulderX, kShoulderUp, 0});
  GameObject& leftLeg = Node(hips, "LeftLegBone", {-kHipX, 0, 0});
  GameObject& rightLeg = Node(hips, "RightLegBone", {kHipX, 0, 0});
  anim.hips = &hips.transform();
  // Passed on so that the animation knows the rest height of the hips as well as the bone itself.
  anim.hipsHeight = kHipsHeight;
  anim.spine1 = &spine1.transform();
  anim.spine2 = &spine2.transform();
  anim.leftArm = &leftArm.transform();
  anim.rightArm = &rightArm.transform();
  anim.leftLeg = &leftLeg.transform();
  anim.rightLeg = &rightLeg.transform();

  // Shapes on the bones.
  looks.trousers.push_back(&Add(hips, Shape::Box, {0, 0, 0}, {0.42f, 0.2f, 0.26f}, Color::gray()));
  // Shapes listed as clothes or trousers start out plain grey, to be coloured through the looks.
  // Skin, boots, pack and gloves get their final colour here and go in no list.
  looks.clothes.push_back(&Add(spine1, Shape::Box, {0, 0.13f, 0}, {0.44f, 0.28f, 0.25f}, Color::gray()));
  looks.clothes.push_back(&Add(spine2, Shape::Box, {0, 0.1f, 0}, {0.52f, 0.36f, 0.28f}, Color::gray()));
  Add(spine2, Shape::Box, {0, 0.1f, -0.17f}, {0.34f, 0.3f, 0.08f}, kBoots);  // back pack
  Add(head, Shape::Sphere, {}, {0.3f, 0.3f, 0.3f}, kSkin);
  Add(head, Shape::Box, {0, -0.17f, 0}, {0.12f, 0.08f, 0.12f}, kSkin);  // neck
  // Head gear for both teams is built on every body and kept in two lists, so that one set can be
  // shown without the other. The helmet reaches 0.12 below the bone and the head 0.15, so the chin
  // stays bare.
  looks.counterGear.push_back(&Add(head, Shape::Sphere, {0, 0.05f, -0.01f}, {0.34f, 0.34f, 0.34f}, kGunMetal));
  looks.counterGear.push_back(&Add(head, Shape::Box, {0, 0.02f, 0.15f}, {0.2f, 0.05f, 0.03f}, kGunDark));  // visor
  looks.terorGear.push_back(&Add(head, Shape::Box, {0, 0.03f, 0.13f}, {0.24f, 0.07f, 0.06f}, kGunDark));   // mask band
  looks.terorGear.push_back(&Add(head, Shape::Box, {0, 0.14f, 0}, {0.31f, 0.06f, 0.31f}, kWood));          // cap
  for (GameObject* arm : {&leftArm, &rightArm}) {
    looks.clothes.push_back(&Add(*arm, Shape::Capsule, {0, -0.16f, 0}, {0.15f, 0.36f, 0.15f}, Color::gray()));
    // The upper arm ends at -0.34 and the forearm starts at -0.29; the overlap of 0.05 keeps the
    // elbow closed.
    Add(*arm, Shape::Capsule, {0, -0.44f, 0}, {0.12f, 0.3f, 0.12f}, kSkin);
    Add(*arm, Shape::Sphere, {0, -0.6f, 0}, {0.11f, 0.11f, 0.11f}, kGlove);
  }
  for (GameObject* leg : {&leftLeg, &rightLeg}) {
    looks.trousers.push_back(&Add(*leg, Shape::Capsule, {0, -0.38f, 0}, {0.19f, 0.78f, 0.19f}, Color::gray()));
    // The sole lies 0.8 + 0.05 below the hip joint, which equals the hips' height of 0.85, so the
    // feet stand exactly on the body's origin.
    Add(*leg, Shape::Box, {0, -0.8f, 0.05f}, {0.16f, 0.1f, 0.28f}, kBoots);
  }

  // Clips.
  anim.normalSet = Upper("rifle", false);
  anim.ShotGunSet = Upper("shotgun", true);
  anim.pistolSet = Upper("pistol", true);
  anim.knifeSet = Upper("knife", false);
  anim.bombSet = Upper("grenade", false);
  anim.eliteSet = Upper("dual", true);
  anim.m246Set = Upper("m246", true);
  anim.C4Set = Upper("c4", false);
  // Replaces the 0.25-long fire clip that Upper made, because planting takes far longer than a
  // shot.
  anim.C4Set.fire = Clip("c4_plant", 3);
  anim.standingSet = Lower("stand");
  anim.crouchSet = Lower("crouch");
  anim.reload = Clip("reload", 2);
  anim.jumpPose = Clip("jump", 1);
  anim.killedFalls = {Clip("fall_back", 1.1f), Clip("fall_front", 1.1f), Clip("fall_side", 1.1f)};
  anim.HeadFalls = Clip("fall_head", 0.9f);
  anim.TPose = Clip("tpose", 1);
}

// The points lie just past the barrels that AddWeaponLook draws: the pistol's slide ends at z =
// 0.2 and its muzzle is at 0.21, the rifle's barrel ends at 0.63 and its muzzle is at 0.65. A
// first-person pistol gives (0, 0.03, 0.21) + (-0.03, 0.1, 0.06) = (-0.03, 0.13, 0.27). For the
// dual pistols this is the right gun's muzzle.
Vector3 MuzzlePoint(FireType type, bool firstPerson) {
  float z = 0.65f, y = 0.01f;  // rifles
  switch (type) {
    case FireType::Pistol:
    case FireType::MachinePistol:
    case FireType::Dual:
      z = 0.21f;
      y = 0.03f;
      break;
    case FireType::Shotgun:
      z = 0.46f;
      y = 0;
      break;
    case FireType::SniperRifle:
    case FireType::SniperRifleAuto:
    case FireType::m246:
      z = 0.76f;
      break;
    // Rifles keep the starting values, and so do classes without a barrel, such as the knife, so a
    // point comes back for any type.
    default:
      break;
  }
  return Vector3(0, y, z) + (firstPerson ? kFirstPersonLift : Vector3::zero());
}

// Returns the object holding the parts a skin tints, which exists for the MachineGun class alone;
// for other classes the result is null and callers must check it. The model and the arms are
// siblings under the weapon, both raised by the same lift, so the hands stay on the gun.
GameObject* AddWeaponLook(GameObject& weapon, FireType type, bool firstPerson) {
  // The holder sits low at the view's right edge; the first-person model rises into the view.
  const Vector3 lift = firstPerson ? kFirstPersonLift : Vector3::zero();
  GameObject& model = Node(weapon, "Model", lift);
  GameObject* skinned = nullptr;
  switch (type) {
    case FireType::Knife:
      Add(model, Shape::Box, {0, 0, 0.05f}, {0.035f, 0.04f, 0.12f}, kGunDark);
      Add(model, Shape::Box, {0, 0.005f, 0.2f}, {0.01f, 0.035f, 0.2f}, kSteel);
      break;
    case FireType::Pistol:
    case FireType::MachinePistol:
      Add(model, Shape::Box, {0, 0.03f, 0.1f}, {0.04f, 0.05f, 0.2f}, kGunMetal);
      Add(model, Shape::Box, {0, -0.04f, 0.03f}, {0.035f, 0.11f, 0.05f}, kGunDark);
      if (type == FireType::MachinePistol) Add(model, Shape::Box, {0, -0.08f, 0.1f}, {0.03f, 0.14f, 0.04f}, kGunDark);
      break;
    case FireType::Dual:
      // The right gun sits at the holder's origin and the left one 0.3 beside it; CasingPoints
      // relies on the same distance.
      for (float x : {0.0f, -0.3f}) {
        Add(model, Shape::Box, {x, 0.03f, 0.1f}, {0.04f, 0.05f, 0.2f}, kSteel);
        Add(model, Shape::Box, {x, -0.04f, 0.03f}, {0.035f, 0.11f, 0.05f}, kGunDark);
      }
      break;
    case FireType::Shotgun:
      Add(model, Shape::Box, {0, 0, 0.2f}, {0.06f, 0.07f, 0.5f}, kGunMetal);
      Add(model, Shape::Box, {0, -0.045f, 0.3f}, {0.05f, 0.04f, 0.25f}, kWood);  // pump
      Add(model, Shape::Box, {0, -0.03f, -0.12f}, {0.05f, 0.1f, 0.22f}, kWood);  // stock
      break;
    case FireType::SniperRifle:
    case FireType::SniperRifleAuto:
      Add(model, Shape::Box, {0, 0, 0.2f}, {0.06f, 0.07f, 0.55f}, kGunDark);
      Add(model, Shape::Box, {0, 0.01f, 0.6f}, {0.025f, 0.025f, 0.3f}, kGunMetal);
      Add(model, Shape::Box, {0, 0.07f, 0.18f}, {0.05f, 0.05f, 0.22f}, kGunMetal);  // scope
      Add(model, Shape::Box, {0, -0.03f, -0.12f}, {0.05f, 0.1f, 0.2f}, kWood);
      break;
    case FireType::m246:
      Add(model, Shape::Box, {0, 0, 0.2f}, {0.08f, 0.1f, 0.55f}, kGunMetal);
      Add(model, Shape::Box, {0, 0.01f, 0.6f}, {0.03f, 0.03f, 0.3f}, kGunDark);
      Add(model, Shape::Box, {0.06f, -0.08f, 0.15f}, {0.1f, 0.12f, 0.12f}, kSleeve);  // box magazine
      break;
    case FireType::GRENADE_LAUNCHER:
      Add(model, Shape::Sphere, {0, 0, 0.1f}, {0.08f, 0.08f, 0.08f}, Color(0.3f, 0.38f, 0.2f, 1));
      Add(model, Shape::Box, {0, 0.05f, 0.1f}, {0.02f, 0.03f, 0.02f}, kSteel);
      break;
    case FireType::FlashBang:
      Add(model, Shape::Capsule, {0, 0, 0.1f}, {0.06f, 0.12f, 0.06f}, Color(0.75f, 0.78f, 0.8f, 1));
      break;
    case FireType::C4:
      Add(model, Shape::Box, {0, -0.05f, 0.15f}, {0.25f, 0.09f, 0.18f}, Color(0.7f, 0.62f, 0.42f, 1));
      Add(model, Shape::Box, {0, 0.0f, 0.15f}, {0.1f, 0.02f, 0.06f}, Color(0.1f, 0.5f, 0.15f, 1));
      break;
    case FireType::MachineGun: {
      // The parts a rifle skin tints, in its materials' order: body, stock and grip, magazine.
      // The barrel is steel on every skin.
      GameObject& parts = Node(model, kSkinnedPartsName);
      Add(parts, Shape::Box, {0, 0, 0.18f}, {0.06f, 0.08f, 0.5f}, kGunMetal);
      Add(parts, Shape::Box, {0, -0.03f, -0.12f}, {0.05f, 0.1f, 0.2f}, kGunDark);  // stock
      Add(parts, Shape::Box, {0, -0.1f, 0.2f}, {0.045f, 0.15f, 0.07f}, kGunDark);  // magazine
      Add(model, Shape::Box, {0, 0.01f, 0.52f}, {0.025f, 0.025f, 0.22f}, kGunDark);
      skinned = &parts;
      break;
    }
  }
  // Seen from outside, the soldier's own arms are there, so the separate forearms are for the
  // first-person view only.
  if (!firstPerson) return skinned;
  // The arms reach from below the view to the grip and the fore-end.
  GameObject& arms = Node(weapon, "Arms", lift);
  const bool twoHands = type != FireType::Knife && type != FireType::GRENADE_LAUNCHER && type != FireType::FlashBang &&
                        type != FireType::C4;
  // Draws a forearm from elbow to hand: the node sits halfway, its up axis is turned along the
  // line, and the capsule is one width longer than the distance so that its round ends centre on
  // both joints. For the right arm the distance is about 0.467, so the capsule is about 0.522
  // long. The glove goes on `arms`, because `hand` is given in that space and not in the turned
  // forearm's.
  auto arm = [&](Vector3 hand, Vector3 elbow) {
    const Vector3 mid = (hand + elbow) * 0.5f;
    GameObject& a = Node(arms, "Forearm", mid);
    a.transform().SetLocalRotation(engine::Quaternion::FromToRotation(Vector3::up(), hand - elbow));
    Add(a, Shape::Capsule, {}, {0.055f, (hand - elbow).magnitude() + 0.055f, 0.055f}, kSleeve);
    Add(arms, Shape::Sphere, hand, {0.06f, 0.06f, 0.06f}, kGlove);
  };
  arm({0, -0.06f, 0.02f}, {0.1f, -0.5f, -0.1f});
  if (twoHands) arm({-0.02f, -0.05f, 0.3f}, {-0.22f, -0.5f, 0.05f});
  return skinned;
}

// Gives the spots where spent cases leave the gun, in the weapon's space and with the model's
// lift, so that they stay on the port in both views. Knife, grenades, flashbang and C4 eject
// nothing and give an empty list, so callers must not take the first point unchecked.
std::vector<Vector3> CasingPoints(FireType type, bool firstPerson) {
  const Vector3 lift = firstPerson ? kFirstPersonLift : Vector3::zero();
  switch (type) {
    case FireType::Pistol:
    case FireType::MachinePistol:
      return {Vector3(0.025f, 0.06f, 0.08f) + lift};  // the slide's port
    case FireType::Dual:
      // The left gun's port first: the second flash (the left gun's) ejects from the first point.
      return {Vector3(-0.275f, 0.06f, 0.08f) + lift, Vector3(0.025f, 0.06f, 0.08f) + lift};
    case FireType::Shotgun:
    case FireType::SniperRifle:
    case FireType::SniperRifleAuto:
    case FireType::MachineGun:
      return {Vector3(0.04f, 0.03f, 0.12f) + lift};  // the receiver's right side
    case FireType::m246:
      return {Vector3(0.05f, 0.03f, 0.12f) + lift};
    default:
      return {};
  }
}

void AddSurfaceLook(GameObject& box, Vector3 size, Color color, bool metal, bool trims) {
  // Scales the brightness and sets alpha to 1, whatever alpha the box's colour has.
  auto shade = [&](float f) { return Color(color.r * f, color.g * f, color.b * f, 1); };
  const Vector3 half = size * 0.5f;
  if (trims) {
    // Concrete and metal alike: a dark skirting at the foot and a light cap on top.
    Add(box, Shape::Box, {0, -half.y + kSkirtHeight / 2 - 0.01f, 0},
        {size.x + kTrimDepth, kSkirtHeight, size.z + kTrimDepth}, shade(0.6f));
    // On a box 3 high the cap's centre is at 1.5 - 0.06 + 0.01 = 1.45 and its top at 1.51. It
    // stands 0.01 above the box and 0.02 out at each side, because faces in the same plane would
    // flicker.
    Add(box, Shape::Box, {0, half.y - kCapHeight / 2 + 0.01f, 0},
        {size.x + kTrimDepth, kCapHeight, size.z + kTrimDepth}, shade(1.2f));
  }
  if (!metal) return;
  // Metal: ribs across the long faces (seams on a floor plate).
  const bool alongX = size.x >= size.z;
  const float length = alongX ? size.x : size.z;
  // Counts whole sections of at least 3 metres, and ribs go only on the joints between them. A
  // length of 12 gives 4 sections and ribs at -3, 0 and 3; a length of 10 gives 3 sections and
  // ribs at about -1.67 and 1.67. Below 6 there is no joint, so the loop does not run, and a count
  // of zero is never divided by.
  const int ribs = static_cast<int>(length / kRibSpacing);
  for (int i = 1; i < ribs; ++i) {
    const float at = -length / 2 + static_cast<float>(i) * (length / static_cast<float>(ribs));
    const Vector3 c = alongX ? Vector3(at, 0, 0) : Vector3(0, 0, at);
    // Each rib wraps the whole cross-section and juts out a little, so it shows on both long faces
    // and on the top.
    const Vector3 s = alongX ? Vector3(kRibWidth, size.y + kTrimDepth / 2, size.z + kTrimDepth)
                             : Vector3(size.x + kTrimDepth, size.y + kTrimDepth / 2, kRibWidth);
    Add(box, Shape::Box, c, s, shade(0.75f));
  }
}

// Copies the flash's local position once, so the flash must already be in place, directly under
// `weapon`; moving it later leaves the tracer behind.
void AddTracerLook(GameObject& weapon, GameObject& flash) {
  GameObject& t = Node(weapon, "Tracer", flash.transform().localPosition());
  auto& look = t.AddComponent<TracerLook>();
  look.flash = &flash;
  // The centre is at 0.4 + 5 / 2 = 2.9, so the streak runs from 0.4 to 5.4 ahead of the muzzle.
  look.streak = &Add(t, Shape::Box, {0, 0, kTracerStart + kTracerLength / 2}, {0.012f, 0.012f, kTracerLength},
                     Color(1, 0.93f, 0.6f, 0.75f));
  // Hidden from the start, so it cannot show before the first LateUpdate has looked at the flash.
  look.streak->visible = false;
}

// A small pale core sits inside a larger see-through yellow ball. The core is set further forward
// and ends at 0.0675 against 0.065, so its tip just breaks through the front.
void AddMuzzleFlashLook(GameObject& flash) {
  Add(flash, Shape::Sphere, {0, 0, 0.03f}, {0.07f, 0.07f, 0.07f}, Color(1, 0.85f, 0.35f, 0.85f));
  Add(flash, Shape::Sphere, {0, 0, 0.05f}, {0.035f, 0.035f, 0.035f}, Color(1, 1, 0.8f, 1));
}

}  // namespace content
