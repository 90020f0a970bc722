#include "content/PlayerTemplate.hpp"

#include <map>
#include <string>

#include "account/QVCustomWeapon.hpp"
#include "account/SkinRenderer.hpp"
#include "combat/BuyMenu.hpp"
#include "combat/FPSController.hpp"
#include "combat/FPSMouseLook.hpp"
#include "combat/FPSWeapon.hpp"
#include "combat/FlashbangEffectScript.hpp"
#include "combat/PlayerWeapons.hpp"
#include "combat/RadarSystem.hpp"
#include "combat/SoldierAnimation.hpp"
#include "combat/TagFire.hpp"
#include "content/CasingTemplates.hpp"
#include "content/HudArt.hpp"
#include "content/Sounds.hpp"
#include "content/ThrowableTemplates.hpp"
#include "content/Visuals.hpp"
#include "engine/App.hpp"
#include "engine/Camera.hpp"
#include "engine/ShapeRenderer.hpp"
#include "engine/anim/Animation.hpp"
#include "engine/audio/AudioClip.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/CharacterController.hpp"
#include "engine/physics/SphereCollider.hpp"
#include "engine/ui/Text.hpp"
#include "platform/rooms/NetworkView.hpp"
#include "player/PlayerNetwork.hpp"

namespace content {

namespace {

using engine::GameObject;
using engine::Vector3;

// The radar: as big as the picture the dead see, and 2 pixels a metre (about 44 m to its rim).
constexpr float kRadarSize = 175;
constexpr float kRadarMetresPerPixel = 0.5f;

GameObject& Child(GameObject& parent, std::string name, Vector3 local = {}) {
  GameObject& o = parent.scene().CreateObject(std::move(name));
  o.transform().SetParent(&parent.transform(), false);
  o.transform().SetLocalPosition(local);
  return o;
}

// A hit area: built switched off, so that the own copy never has one; remote copies switch
// theirs on once the spawn shield is over.
engine::Collider* HitArea(GameObject& body, const char* name, Vector3 at, Vector3 size) {
  GameObject& o = Child(body, name, at);
  auto& c = o.AddComponent<engine::BoxCollider>(size, Vector3::zero(), true);
  c.SetEnabled(false);
  return &c;
}

std::shared_ptr<engine::AnimationClip> Clip(const char* name, float length) {
  return engine::AnimationClip::Make(name, length);
}

// The clips of the template, made once per App at registration and shared by every player.
struct Sounds {
  struct Weapon {
    WeaponSet::Clip fire, draw, clipOut, clipIn, clipPull;
  };
  std::vector<Weapon> weapons;  // in table order, all lists concatenated
  WeaponSet::Clip hit, flashRinging;
  std::vector<WeaponSet::Clip> steps, ladder;

  explicit Sounds(const WeaponTable& table) {
    std::map<FireType, WeaponSet::Clip> shots;
    const WeaponSounds handling = MakeHandlingSounds();
    for (const auto* list :
         {&table.primary, &table.secondary, &table.special, &table.grenade, &table.flashbang, &table.bomb})
      for (const WeaponEntry& e : *list) {
        auto it = shots.find(e.fireType);
        if (it == shots.end()) it = shots.emplace(e.fireType, MakeShotSound(e.fireType)).first;
        weapons.push_back({it->second, handling.draw, handling.clipOut, handling.clipIn, handling.clipPull});
      }
    PlayerSounds p = MakePlayerSounds();
    hit = p.hit;
    flashRinging = p.flashRinging;
    steps = std::move(p.steps);
    ladder = std::move(p.ladder);
  }
};

WeaponSetPtr MakeEntry(const WeaponEntry& e, const Sounds::Weapon& sounds) {
  auto w = std::make_shared<WeaponSet>();
  w->weaponCost = e.price;
  w->fireType = e.fireType;
  w->timeToDeploy = e.timeToDeploy;
  w->reloadTime = e.reloadTime;
  w->fireRate = e.fireRate;
  w->clipOutTime = e.clipOutTime;
  w->clipInTime = e.clipInTime;
  w->clipPullTime = e.clipPullTime;
  w->bulletsPerClip = e.bulletsPerClip;
  w->reserveBullets = e.reserveBullets;
  w->headDamage = e.headDamage;
  w->torsoDamage = e.torsoDamage;
  w->limbsDamage = e.limbsDamage;
  w->aimType = e.aimType;
  w->aimFOV = e.aimFOV;
  w->fireSound = sounds.fire;
  w->takeInSound = sounds.draw;
  w->clipOut = sounds.clipOut;
  w->clipIn = sounds.clipIn;
  w->clipPull = sounds.clipPull;
  return w;
}

// `skinRenderer` receives the renderer of the parts a rifle skin tints, when the entry wears skins.
FPSWeapon& MakeWeapon(GameObject& holder, const WeaponEntry& e, bool firstPerson,
                      Quorvel::SkinRenderer** skinRenderer = nullptr) {
  GameObject& o = Child(holder, e.name);
  FPSWeapon& w = o.AddComponent<FPSWeapon>();
  w.highestBulletSpread = e.highestBulletSpread;
  w.timeToSpreadCooldown = e.timeToSpreadCooldown;
  const bool gun = e.fireType != FireType::Knife && e.fireType != FireType::GRENADE_LAUNCHER &&
                   e.fireType != FireType::FlashBang && e.fireType != FireType::C4;
  if (gun) {
    const Vector3 muzzle = MuzzlePoint(e.fireType, firstPerson);
    w.muzzleFlash = &Child(o, "MuzzleFlash", muzzle);
    AddMuzzleFlashLook(*w.muzzleFlash);
    AddTracerLook(o, *w.muzzleFlash);
    w.muzzleFlash->SetActive(false);
    if (e.fireType == FireType::Dual) {
      w.muzzleFlash2 = &Child(o, "MuzzleFlash2", muzzle + Vector3(-0.3f, 0, 0));
      AddMuzzleFlashLook(*w.muzzleFlash2);
      AddTracerLook(o, *w.muzzleFlash2);
      w.muzzleFlash2->SetActive(false);
      w.EliteDual = &Child(o, "SecondGun", {-0.3f, 0, 0});
    }
  }
  if (engine::GameObject* parts = AddWeaponLook(o, e.fireType, firstPerson); parts && !e.skin.empty()) {
    auto& skin = parts->AddComponent<Quorvel::SkinRenderer>();
    // The view model's slots, one a part, so that a skin's view materials fit it; the world model
    // takes one material for all its parts.
    if (firstPerson) {
      std::vector<std::shared_ptr<const Quorvel::SkinMaterial>> bare;
      for (const engine::ShapeRenderer* part : parts->GetComponents<engine::ShapeRenderer>())
        bare.push_back(std::make_shared<const Quorvel::SkinMaterial>(Quorvel::SkinMaterial{"bare", part->color}));
      skin.SetMaterials(std::move(bare));
    }
    if (skinRenderer) *skinRenderer = &skin;
  }
  if (const char* casing = CasingTemplateFor(e.fireType)) {
    w.casingPrefab = casing;
    for (const Vector3& at : CasingPoints(e.fireType, firstPerson))
      w.casingSpawnPoints.push_back(&Child(o, "CasingPoint", at).transform());
  }
  if (e.fireType == FireType::GRENADE_LAUNCHER) w.GrenadeTop = &Child(o, "GrenadeTop");
  if (e.fireType == FireType::FlashBang) {
    w.FlashTop = &Child(o, "FlashTop");
    w.FlashDown = &Child(o, "FlashDown");
  }
  if (e.fireType == FireType::GRENADE_LAUNCHER || e.fireType == FireType::FlashBang)
    w.ThrowPoint = &Child(o, "ThrowPoint", {0, 0.2f, 0.8f}).transform();
  if (e.fireType == FireType::C4) w.C4Throw = &Child(o, "C4Throw", {0, -1.5f, 0.5f}).transform();
  if (firstPerson) {
    auto& anim = o.AddComponent<engine::Animation>();
    anim.playAutomatically = false;
    w.fpsAnimations.idle = Clip("idle", 1);
    w.fpsAnimations.fire = Clip("fire", 0.2f);
    w.fpsAnimations.fire2 = Clip("fire2", 0.2f);
    w.fpsAnimations.reload = Clip("reload", 1);
    w.fpsAnimations.deploy = Clip("deploy", 0.5f);
    if (e.fireType == FireType::Shotgun) {
      w.fpsAnimations.reload2 = Clip("reload2", 0.75f);
      w.fpsAnimations.reload3 = Clip("reload3", 0.6f);
    }
    for (const auto* c : {&w.fpsAnimations.idle, &w.fpsAnimations.fire, &w.fpsAnimations.fire2, &w.fpsAnimations.reload,
                          &w.fpsAnimations.deploy, &w.fpsAnimations.reload2, &w.fpsAnimations.reload3})
      if (*c) anim.AddClip(*c);
  }
  return w;
}

void BuildPlayer(GameObject& root, const WeaponTable& table, const Sounds& sounds) {
  using namespace engine;
  root.SetTag("Player");  // the collider explosions look for
  root.AddComponent<platform::NetworkView>();
  auto& body = root.AddComponent<CharacterController>();
  body.SetHeight(PlayerBody::kHeight);
  body.SetRadius(PlayerBody::kRadius);
  body.SetCenter({0, PlayerBody::kHeight / 2, 0});
  PlayerNetwork& pn = root.AddComponent<PlayerNetwork>();
  PlayerWeapons& pw = root.AddComponent<PlayerWeapons>();
  FPSController& fc = root.AddComponent<FPSController>();
  root.AddComponent<FPSMouseLook>().axes = FPSMouseLook::RotationAxes::MouseX;
  pn.playerAudio = &root.AddComponent<AudioSource>();
  pn.hitSound = sounds.hit;
  // The white-out and blur after a flashbang (the own copy only; PlayerNetwork switches it).
  auto& flashEffect = root.AddComponent<FlashbangEffectScript>();
  flashEffect.FlashBang = sounds.flashRinging;
  pn.fbes = &flashEffect;
  // The mini-map at the top left (where the chat overlay draws its picture while the player is
  // dead): the planted and the dropped bomb, enemies who fired, team mates; north turns with the view.
  auto& radar = root.AddComponent<RadarSystem>();
  radar.Size = kRadarSize;
  radar.PositionAlignment = RadarSystem::Alignment::LeftTop;
  radar.PositionOffset = {12.5f, 0};
  radar.Scale = kRadarMetresPerPixel;
  radar.MapRotation = true;
  radar.NavBG = HudTexture("radar");
  radar.EnemyTag = {"C4", "C4Box", "", "", "", ""};  // entries 2, 3 and 5 follow the mode and team
  radar.Navtexture = {
      HudTexture("blipBomb"), HudTexture("blipBomb"), HudTexture("blipEnemy"), HudTexture("blipMate"), nullptr,
      HudTexture("blipBomb")};
  pn.rs = &radar;
  pn.playerWeapons = &pw;
  // Dresses the rifles in their owner's equipped skins when the room service creates the body.
  auto& dresser = root.AddComponent<Quorvel::QVCustomWeapon>();
  pw.concreteParticles = kConcreteImpactTemplate;
  pw.metalParticles = kMetalImpactTemplate;
  pw.bloodParticles = kBloodImpactTemplate;

  // First person: camera node, weapon holder, weapons.
  // The view node sits at eye height: crouching lowers it, landings tilt it.
  GameObject& fpv = Child(root, "FirstPersonView", {0, PlayerBody::kCameraHeight, 0});
  GameObject& cam = Child(fpv, "PlayerCamera");
  cam.SetTag("MainCamera");  // the own copy's view; remote copies hide it with the first-person view
  cam.AddComponent<Camera>().nearClipPlane = 0.05f;  // near enough for the arms and the weapon
  cam.AddComponent<FPSMouseLook>().axes = FPSMouseLook::RotationAxes::MouseY;
  GameObject& fpWeapons = Child(cam, "FirstPersonWeapons", {0.25f, -0.25f, 0.4f});
  pw.firstPersonAudioSource = &fpWeapons.AddComponent<AudioSource>();
  pw.playerCamera = &cam.transform();
  pn.firstPersonView = &fpv;
  pn.weaponCamera = &cam.transform();
  fc.firstPersonView = &fpv.transform();
  fc.playerCamera = &cam.transform();

  // Third person: the body other players see.
  GameObject& tpv = Child(root, "ThirdPersonView");
  pn.thirdPersonView = &tpv;
  pn.soldierAnimation = &tpv.AddComponent<SoldierAnimation>();
  pn.Counter = &Child(tpv, "Counter");
  pn.Counter->SetTag("CT");
  pn.Teror = &Child(tpv, "Teror");
  pn.Teror->SetTag("T");
  BuildSoldierBody(tpv, *pn.soldierAnimation, *pn.Counter, *pn.Teror);
  pn.CounterBox = &Child(tpv, "CounterBox", {0, 1.2f, -0.2f});
  pn.C4Box = &Child(tpv, "C4Box", {0, 1.2f, -0.25f});
  const float w = PlayerBody::kTorsoHalfWidth;
  pn.headHitBoxes = {HitArea(tpv, "Head", {0, PlayerBody::kHeadY, 0}, Vector3(2, 2, 2) * PlayerBody::kHeadRadius)};
  pn.torsoHitBoxes = {
      HitArea(tpv, "Torso", {0, PlayerBody::kTorsoY, 0}, {2 * w, 2 * PlayerBody::kTorsoHalfHeight, 0.3f})};
  pn.limbsHitBoxes = {HitArea(tpv, "LeftArm", {-w - 0.08f, 1.2f, 0}, {0.14f, 0.6f, 0.14f}),
                      HitArea(tpv, "RightArm", {w + 0.08f, 1.2f, 0}, {0.14f, 0.6f, 0.14f}),
                      HitArea(tpv, "LeftLeg", {-0.12f, PlayerBody::kLegY, 0}, {0.18f, 0.85f, 0.18f}),
                      HitArea(tpv, "RightLeg", {0.12f, PlayerBody::kLegY, 0}, {0.18f, 0.85f, 0.18f})};
  GameObject& counterTag = Child(tpv, "CounterTag");
  counterTag.SetTag("Null");
  counterTag.AddComponent<TagFire>();
  GameObject& terorTag = Child(tpv, "TerorTag");
  terorTag.SetTag("Null");
  terorTag.AddComponent<TagFire>();
  GameObject& tpWeapons = Child(tpv, "ThirdPersonWeapons", {0.2f, 1.3f, 0.3f});
  tpWeapons.transform().SetParent(pn.soldierAnimation->spine2, true);  // the weapon turns with the aimed chest
  pw.thirdPersonAudioSource = &tpWeapons.AddComponent<AudioSource>();
  pn.ThrowPoint = &Child(root, "ThrowPoint", {0, 1.2f, 0.6f}).transform();
  pn.C4Box4 = kBombBoxTemplate;

  // Steps and the name tag.
  GameObject& steps = Child(root, "Steps");
  pn.walkingAudio = &steps.AddComponent<AudioSource>();
  pn.walkingSounds = sounds.steps;
  pn.ladderSounds = sounds.ladder;
  GameObject& tag = Child(root, "NameTag");
  pn.nameLabelTransform = &tag.transform();
  pn.nameLabelShadow = &Child(tag, "Shadow").AddComponent<ui::Text>();
  pn.nameLabel = &Child(tag, "Name").AddComponent<ui::Text>();

  // The six weapon lists, in table order.
  const std::pair<const std::vector<WeaponEntry>*, std::vector<WeaponSetPtr>*> lists[] = {
      {&table.primary, &pw.primaryWeapons}, {&table.secondary, &pw.secondaryWeapons},
      {&table.special, &pw.specialWeapons}, {&table.grenade, &pw.Grenade},
      {&table.flashbang, &pw.Flash},        {&table.bomb, &pw.C4}};
  size_t n = 0;
  for (const auto& [entries, out] : lists) {
    for (const WeaponEntry& e : *entries) {
      WeaponSetPtr set = MakeEntry(e, sounds.weapons[n++]);
      Quorvel::SkinRenderer *view = nullptr, *world = nullptr;
      set->firstPersonWeapon = engine::Ref<FPSWeapon>(MakeWeapon(fpWeapons, e, true, &view));
      FPSWeapon& tp = MakeWeapon(tpWeapons, e, false, &world);
      if (view || world)
        dresser.weaponClasses.push_back(
            {e.skin, engine::Ref<Quorvel::SkinRenderer>(view), engine::Ref<Quorvel::SkinRenderer>(world)});
      tp.CounterTag = &counterTag;
      tp.TerorTag = &terorTag;
      set->thirdPersonWeapon = engine::Ref<FPSWeapon>(tp);
      // Thrown and placed objects are made on every client, by both copies of the weapon.
      FPSWeapon& fp = *set->firstPersonWeapon;
      if (e.fireType == FireType::GRENADE_LAUNCHER) fp.Grenade = tp.Grenade = kGrenadeTemplate;
      if (e.fireType == FireType::FlashBang) fp.Flash = tp.Flash = kFlashTemplate;
      if (e.fireType == FireType::C4) fp.C4 = tp.C4 = kBombTemplate;
      out->push_back(std::move(set));
    }
  }
  // Every player starts with the pistol and the knife (the buy menu adds the rest).
  pw.selectedSecondary = 0;
  pw.selectedSpecial = 0;
}

}  // namespace

void RegisterPlayerTemplate(engine::App& app, std::shared_ptr<const WeaponTable> table) {
  auto sounds = std::make_shared<const Sounds>(*table);
  app.templates.Register(kPlayerTemplate,
                         [table, sounds](engine::GameObject& root) { BuildPlayer(root, *table, *sounds); });
  RegisterThrowableTemplates(app);
  RegisterCasingTemplates(app);
  // The buy menu copies the template's lists; publish them, with the template's loadout (pistol and knife).
  engine::App::Scope scope(app);
  PlayerTemplateLists& lists = app.Global<PlayerTemplateLists>();
  lists = {};
  lists.present = true;
  const std::pair<const std::vector<WeaponEntry>*, std::vector<BuyEntry>*> pairs[] = {
      {&table->primary, &lists.primary},
      {&table->secondary, &lists.secondary},
      {&table->special, &lists.special},
      {&table->grenade, &lists.grenade},
      {&table->flashbang, &lists.flash}};
  for (const auto& [entries, out] : pairs)
    for (const WeaponEntry& e : *entries) {
      WeaponSetPtr set = MakeEntry(e, Sounds::Weapon{});  // the menu plays none of its sounds
      set->gunPreview = WeaponPreview(e.fireType);
      out->push_back({e.name, std::move(set)});
    }
}

void RegisterPlayerTemplate(engine::App& app) {
  RegisterPlayerTemplate(app, std::make_shared<const WeaponTable>(WeaponTable::Load(WeaponTable::DefaultPath())));
}

}  // namespace content
