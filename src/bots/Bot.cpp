/*
 * Drives the local player by writing the shared input flags and feeding touches to HUD buttons.
 * Update runs the frame in a fixed order: team choice, spawn reset, purchase, bomb work, then
 * either a fight with a visible enemy in range or a walk along a grid path. Bomb work and a
 * grenade throw last many frames, so their progress lives in plantingSince_, defusingSince_ and
 * grenadeStep_, which other steps read before touching the weapon or the fire flag. target_
 * carries the reaction delay and aim error between frames, and now_ must be set before any helper
 * runs.
 */
#include "bots/Bot.hpp"

#include <algorithm>
#include <cmath>

#include "combat/BuyMenu.hpp"
#include "combat/FPSWeapon.hpp"
#include "combat/PlayerWeapons.hpp"
#include "combat/WeaponSet.hpp"
#include "engine/App.hpp"
#include "engine/Camera.hpp"
#include "engine/GameObject.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/Physics.hpp"
#include "hud/RoomUI.hpp"
#include "hud/Scoreboard.hpp"
#include "match/GameSettings.hpp"
#include "match/RoomController.hpp"
#include "match/Wire.hpp"
#include "player/PlayerNetwork.hpp"

using engine::Mathf;
using engine::Vector2;
using engine::Vector3;

namespace bots {

namespace {

// Fingers the bot uses on the HUD.
constexpr int kBombFinger = 41, kGrenadeFinger = 42, kFireFinger = 43;
// The look swipe of one frame reads at most this much, as a finger's does (the touch pass's clamp).
constexpr float kMaxLook = 5.5f;
// Seconds a bomb or defuse button stays held before BombWork lets go of it.
constexpr float kPlantGiveUp = 7.0f, kDefuseGiveUp = 10.0f;
constexpr float kWaypointReached = 0.8f;
constexpr float kStuckCheck = 1.5f;
// Update runs every frame, so without this gap HoldGun would ask for another weapon on each one.
constexpr float kSwitchTapGap = 0.4f;

// Heading in degrees from +z towards +x: (0,0,1) gives 0 and (1,0,0) gives 90.
float Yaw(Vector3 d) { return std::atan2(d.x, d.z) * Mathf::Rad2Deg; }
// Angle above the horizon in degrees: for (3,5,4) the flat length is 5, so the result is 45.
float Up(Vector3 d) {
  const float h = std::sqrt(d.x * d.x + d.z * d.z);
  return std::atan2(d.y, h) * Mathf::Rad2Deg;
}
// Height is left out, so a waypoint or goal counts as reached even if its y differs from the
// player's.
float FlatDistance(Vector3 a, Vector3 b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}
float Rand(float a, float b) { return engine::App::Current().random.Range(a, b); }

// Aiming follows the camera; the body's transform stands in when the player has no camera below
// it.
engine::Transform& View(PlayerNetwork& me) {
  if (auto* cam = me.gameObject().GetComponentInChildren<engine::Camera>()) return cam->transform();
  return me.transform();
}

Vector3 SitePosition(int site) {
  engine::GameObject* o = engine::GameObject::FindWithTag(site == 0 ? wire::scene::BombSiteA : wire::scene::BombSiteB);
  return o ? o->transform().position() : Vector3(0, 0, 0);
}

const FPSWeapon* Weapon(const PlayerNetwork& me) {
  return me.playerWeapons ? me.playerWeapons->currentSelectedWeapon : nullptr;
}
// Knife is also the answer for empty hands or missing settings, so callers need no null check;
// Range then gives 2 and HoldGun looks for a gun.
FireType WeaponType(const PlayerNetwork& me) {
  const FPSWeapon* w = Weapon(me);
  return w && w->wSettings ? w->wSettings->fireType : FireType::Knife;
}

// How far a bot opens fire with the gun in hand: a person does not waste a pistol on the far wall.
float Range(const PlayerNetwork& me) {
  switch (WeaponType(me)) {
    case FireType::Pistol:
    case FireType::Dual:
    case FireType::MachinePistol:
      return 28;
    case FireType::Shotgun:
      return 15;
    case FireType::SniperRifle:
    case FireType::SniperRifleAuto:
      return 70;
    case FireType::Knife:
      return 2;
    default:
      return 45;
  }
}

}  // namespace

// One decision per frame. The early returns set priorities: no team, no living player, bomb work,
// fight, walk.
void Bot::Update() {
  engine::App& app = engine::App::Current();
  GameSettings& gs = GameSettings::Get();
  now_ = app.time.time;
  RoomController* rc = gs.rc.get();
  if (!rc || !rc->doneSetup) return;
  if (!grid_.built()) grid_.Build();

  if (rc->ourTeam == wire::Team::None) {
    activity_ = "choosing a team";
    ChooseTeam(*rc);
    return;
  }
  PlayerNetwork* me = rc->ourPlayer.get();
  if (!me || me->playerKilled) {
    // Touches still held from the previous life would keep pressing HUD buttons. Clearing me_
    // makes the next living player count as a new spawn, even if it is the same object.
    if (me_ || !fingersDown_.empty()) ReleaseFingers();
    me_.reset();
    activity_ = "waiting to spawn";
    return;
  }
  if (me_.get() != me) {
    me_ = engine::Ref<PlayerNetwork>(me);
    OnSpawn(*rc, *me);
  }
  if (rc->showScoreBoard) rc->showScoreBoard = false;  // the board's close button
  if (!bought_ && now_ - spawnedAt_ > 0.6f) Buy(*rc);

  engine::Transform& view = View(*me);
  const Vector3 eye = view.position();
  const Vector3 facing = view.forward();
  // Stick and swipe start at zero each frame, so a branch that writes neither, such as bomb work,
  // leaves the bot standing still.
  gs.input.moveDirection = {0, 0};
  gs.input.lookDirection = {0, 0};
  // The bomb and defuse buttons hold their own flags (fire and crouch) while the finger stays.
  if (BombWork(*rc, *me)) return;
  // During a throw the fire button's finger is in charge, so the flag is left alone.
  if (grenadeStep_ == 0) gs.input.mobileFiring = false;

  HoldGun(*me);
  PlayerNetwork* enemy = Spot(*rc, *me, eye, facing);
  Vector3 aim;
  // Spot returns just the player, so the aim point is worked out again here. 1e9 stands for no
  // enemy and lies beyond every Range, which leads to the walk below.
  const float distance = enemy && Visible(eye, *enemy, aim) ? (aim - eye).magnitude() : 1e9f;
  if (distance <= Range(*me)) {
    Grenade(*rc, *me, enemy, distance);
    // While a grenade is in progress the aim is raised in proportion to distance, to allow for its
    // arc: at 20 units by 2.4.
    Fight(*me, eye, grenadeStep_ > 0 ? aim + Vector3(0, distance * 0.12f, 0) : aim);
    Reload(*me, true);
    return;
  }
  // Forgetting the target means that the next sighting starts with a new reaction delay and the
  // full aim error.
  target_ = {};
  // A throw already begun has to run to its end without an enemy too; the steps after 0 read
  // neither enemy nor distance.
  if (grenadeStep_ > 0) Grenade(*rc, *me, nullptr, 0);
  Reload(*me, false);
  Walk(*rc, *me);
}

void Bot::ChooseTeam(RoomController& rc) {
  if (!chooseTeam || !rc.sb) return;
  // A negative teamAt_ means no delay is running; the time is drawn once and then waited for over
  // several frames.
  if (teamAt_ < 0) teamAt_ = now_ + Rand(0.3f, 1.2f);  // a person reads the board first
  if (now_ < teamAt_) return;
  if (rc.mode().freeForAll()) {
    rc.sb->Choose(wire::Team::A);
  } else {
    wire::Team team = preferredTeam;
    // Without a preference the smaller team is taken, and A when both are equal.
    if (!wire::InTeam(team)) team = rc.teamAPlayers.size() <= rc.teamBPlayers.size() ? wire::Team::A : wire::Team::B;
    if (!rc.sb->CanJoin(team)) team = wire::Opponent(team);
    // If neither side can be joined, teamAt_ stays in the past and the choice is tried again next
    // frame.
    if (!rc.sb->CanJoin(team)) return;
    rc.sb->Choose(team);
  }
  teamAt_ = -1;
}

// Resets everything tied to one life, so that no path, target or half-done throw carries over into
// the next.
void Bot::OnSpawn(RoomController& rc, PlayerNetwork& me) {
  spawnedAt_ = now_;
  bought_ = false;
  path_.clear();
  pathAt_ = 0;
  target_ = {};
  goalSince_ = now_;
  repathAt_ = 0;
  lastPos_ = me.transform().position();
  progressAt_ = now_;
  plantingSince_ = defusingSince_ = -1;
  grenadeStep_ = 0;
  nextGrenade_ = now_ + Rand(4.0f, 10.0f);
  site_ = engine::App::Current().random.Range(0, 2);
  // Far from everything, so in bomb rounds Goal finds no site near it and picks a fresh spot.
  goal_ = Vector3(1e9f, 0, 0);
  (void)rc;
}

void Bot::Buy(RoomController& rc) {
  // Set before the checks, so there is one attempt per spawn even when the menu is missing or the
  // time has run out.
  bought_ = true;
  BuyMenu* bm = rc.bm;
  if (!bm || rc.timeToPurchase < 1) return;
  GameSettings& gs = GameSettings::Get();
  if (!rc.showBuyMenu) rc.OpenBuyMenu();  // the buy hint's tap
  // Index of the dearest affordable entry that isn't already owned, or -1. With 2500 in cash and
  // prices 0, 1200 and 2700 it picks 1; among equal prices the first wins.
  auto best = [&](const std::vector<BuyEntry>& list, int owned) {
    int pick = -1, price = -1;
    for (int i = 0; i < static_cast<int>(list.size()); ++i) {
      if (i == owned || !list[static_cast<size_t>(i)].set) continue;
      const int p = gs.Deobfuscate(list[static_cast<size_t>(i)].set->obfuscatedPrice);
      if (p <= rc.GetCash() && p > price) pick = i, price = p;
    }
    return pick;
  };
  // A rifle if the cash reaches one, else a better pistol; then a grenade with what is left.
  const int primary = best(bm->primaryWeaponsTmp, bm->selectedPrimary);
  // A free entry can win the search because price starts at -1, but it is not worth a purchase.
  if (primary >= 0 && gs.Deobfuscate(bm->primaryWeaponsTmp[static_cast<size_t>(primary)].set->obfuscatedPrice) > 0)
    bm->Buy(1, primary);
  if (!bm->grenadeTmp.empty() && bm->grenadeTmp.front().set &&
      gs.Deobfuscate(bm->grenadeTmp.front().set->obfuscatedPrice) <= rc.GetCash())
    bm->Buy(4, 0);
  rc.showBuyMenu = false;  // the close button
}

// Picks the nearest enemy in sight. The cheap tests on team, distance and angle come first, the
// ray cast last.
PlayerNetwork* Bot::Spot(RoomController& rc, PlayerNetwork& me, Vector3 eye, Vector3 facing) {
  const bool ffa = rc.mode().freeForAll();
  PlayerNetwork* best = nullptr;
  float bestDistance = 1e9f;
  for (const auto& ref : rc.otherPlayers) {
    PlayerNetwork* p = ref.get();
    if (!p || p == &me || p->playerKilled) continue;
    if (!ffa && p->playerTeam == me.playerTeam) continue;
    const Vector3 d = p->transform().position() - eye;
    const float distance = d.magnitude();
    if (distance > skill.viewDistance) continue;
    const bool tracked = target_.player.get() == p;
    // The field of view is measured by heading alone, and an enemy already tracked is exempt, so
    // it isn't lost by stepping out to the side.
    if (!tracked && std::fabs(Mathf::DeltaAngle(Yaw(facing), Yaw(d))) > skill.viewAngle) continue;
    Vector3 aim;
    if (!Visible(eye, *p, aim)) continue;
    // With the bonus of 5, a tracked enemy at 22 scores 17 and keeps its place against a new one
    // at 18.
    const float score = tracked ? distance - 5 : distance;  // stay on the one being shot at
    if (score < bestDistance) best = p, bestDistance = score;
  }
  return best;
}

// Fills aimPoint even when it answers false, so callers should use the point only after a true
// result.
bool Bot::Visible(Vector3 eye, PlayerNetwork& other, Vector3& aimPoint) const {
  aimPoint = other.torsoHitBoxes.empty() || !other.torsoHitBoxes.front()
                 ? other.transform().position() + Vector3(0, 1.2f, 0)
                 : other.torsoHitBoxes.front()->transform().position();
  engine::RaycastHit hit;
  // Nothing in between counts as visible. The line may also end on the enemy's own collider, which
  // the return below accepts; any other collider blocks the view.
  if (!engine::Physics::Linecast(eye, aimPoint, hit, engine::Physics::kDefaultRaycastLayers,
                                 engine::QueryTriggerInteraction::Ignore))
    return true;
  return hit.collider && hit.collider->gameObject().GetComponentInParent<PlayerNetwork>() == &other;
}

void Bot::Fight(PlayerNetwork& me, Vector3 eye, Vector3 aimPoint) {
  GameSettings& gs = GameSettings::Get();
  PlayerNetwork* enemy = nullptr;
  for (const auto& ref : GameSettings::Get().rc->otherPlayers)
    if (ref && (ref->transform().position() - aimPoint).magnitude() < 3) enemy = ref.get();
  // A change of target restarts the settling time and draws a new reaction delay. The cleared
  // errorUntil makes the aim error below be drawn at once.
  if (target_.player.get() != enemy) {
    target_ = {};
    target_.player = engine::Ref<PlayerNetwork>(enemy);
    target_.seenAt = now_;
    target_.fireAt = now_ + Rand(skill.reactionMin, skill.reactionMax);
  }
  const float distance = (aimPoint - eye).magnitude();
  if (now_ >= target_.errorUntil) {
    // The aim wanders less the longer the bot tracks the same enemy.
    const float settle = std::pow(0.5f, (now_ - target_.seenAt) / skill.aimSettle);
    const float r = distance * std::tan(skill.aimErrorDegrees * settle * Mathf::Deg2Rad);
    target_.error = Vector3(Rand(-r, r), Rand(-r, r) * 0.6f, Rand(-r, r));
    // The same error is kept for a moment, so the aim wanders between points instead of shaking
    // every frame.
    target_.errorUntil = now_ + Rand(0.25f, 0.5f);
  }
  activity_ = "fighting";
  const float left = LookAt(eye, aimPoint + target_.error, false);
  const FPSWeapon* w = Weapon(me);
  const bool loaded = w && !w->isReloading && w->bulletsLeft() > 0;
  // The cone is measured to the point with its error added, so the bot can fire while slightly off
  // the body.
  if (grenadeStep_ == 0) gs.input.mobileFiring = loaded && now_ >= target_.fireAt && left < skill.fireCone;
  // Side steps while shooting.
  if (now_ >= strafeUntil_) {
    // Gives -1, 0 or 1: a step to one side, standing still, or a step to the other.
    strafe_ = engine::App::Current().random.Range(0, 3) - 1.0f;
    strafeUntil_ = now_ + Rand(0.5f, 1.3f);
  }
  gs.input.moveDirection = {strafe_ * 0.7f, 0};
}

// Writes one frame's swipe and returns the angle as it was before that swipe takes effect.
float Bot::LookAt(Vector3 eye, Vector3 point, bool level) {
  GameSettings& gs = GameSettings::Get();
  engine::Transform& view = me_ ? View(*me_) : transform();
  const Vector3 f = view.forward();
  const Vector3 d = point - eye;
  const float yaw = Mathf::DeltaAngle(Yaw(f), Yaw(d));
  // With level set, the view is brought back to the horizon whatever the point's height.
  const float up = (level ? 0.0f : Up(d)) - Up(f);
  // A zoomed view lowers the sensitivity: at half the default field of view it is halved, and the
  // swipe for the same turn doubles.
  const float sensitivity = gs.mouseSensitivity * (gs.defaultFOV > 0 ? gs.currentFOV / gs.defaultFOV : 1.0f);
  // Avoids a division by zero; 180 is too wide for Fight to fire and keeps Walk at its slow pace.
  if (sensitivity <= 0) return 180;
  auto step = [&](float degrees) {
    // Turns a share of the angle per frame, so the view eases in, and takes the last half degree
    // whole. At gain 0.35 and sensitivity 2, 20 degrees give a swipe of 3.5, while 40 would give 7
    // and are cut to 5.5.
    const float turn = std::fabs(degrees) < 0.5f ? degrees : degrees * skill.turnGain;
    return std::clamp(turn / sensitivity, -kMaxLook, kMaxLook);
  };
  gs.input.lookDirection = Vector2(step(yaw), step(up));
  return std::sqrt(yaw * yaw + up * up);
}

void Bot::Reload(PlayerNetwork& me, bool fighting) {
  const FPSWeapon* w = Weapon(me);
  if (!w || !w->wSettings || w->isReloading || w->reserveBulletsLeft() <= 0) return;
  const FireType t = w->wSettings->fireType;
  if (t == FireType::C4 || t == FireType::GRENADE_LAUNCHER || t == FireType::FlashBang || t == FireType::Knife) return;
  const int left = w->bulletsLeft();
  // In a fight only an empty clip is reloaded. Otherwise less than a third is enough: for a clip
  // of 20 the integer division gives 6, so 5 rounds trigger it.
  if (left == 0 || (!fighting && left < w->wSettings->bulletsPerClip / 3))
    GameSettings::Get().input.mobileReloading = true;
}

// Returns goal_ itself while it still suits the round, so that Walk sees no change and keeps its
// path.
Vector3 Bot::Goal(RoomController& rc, PlayerNetwork& me) {
  GameSettings& gs = GameSettings::Get();
  const Vector3 pos = me.transform().position();
  // Tries up to 12 random points in a square around the centre, then settles for the free spot
  // nearest to the centre.
  auto roamNear = [&](Vector3 centre, float radius) {
    for (int i = 0; i < 12; ++i) {
      const Vector3 p = centre + Vector3(Rand(-radius, radius), 0, Rand(-radius, radius));
      if (grid_.Free(p)) return grid_.NearestFree(p);
    }
    return grid_.NearestFree(centre);
  };
  // The 20 second limit gives up a goal that can't be reached.
  const bool reached = FlatDistance(pos, goal_) < 1.5f || now_ - goalSince_ > 20;
  if (!rc.mode().bombRounds()) return reached ? grid_.RandomFree() : goal_;

  if (gs.C4on) {
    if (engine::GameObject* bomb = engine::GameObject::Find(wire::object::C4n)) {
      const Vector3 b = bomb->transform().position();
      // Team A heads for the bomb itself, while team B keeps to a spot around it.
      if (me.playerTeam == wire::Team::A) return b;
      return FlatDistance(goal_, b) < 8 && !reached ? goal_ : roamNear(b, 6);
    }
  }
  if (me.playerTeam == wire::Team::B) {
    if (engine::GameObject* box = engine::GameObject::Find(wire::object::C4Box)) return box->transform().position();
    const Vector3 site = SitePosition(site_);
    // The carrier must get to the site itself; teammates spread out around it.
    if (me.MeName == gs.C4Who || rc.C4XTag) return site;
    return FlatDistance(goal_, site) < 7 && !reached ? goal_ : roamNear(site, 5);
  }
  const Vector3 site = SitePosition(site_);
  return FlatDistance(goal_, site) < 10 && !reached ? goal_ : roamNear(site, 8);
}

void Bot::Walk(RoomController& rc, PlayerNetwork& me) {
  GameSettings& gs = GameSettings::Get();
  const Vector3 pos = me.transform().position();
  const Vector3 goal = Goal(rc, me);
  // Smaller shifts of the goal are ignored, since each accepted change forces a new path.
  if (FlatDistance(goal, goal_) > 1.0f) {
    goal_ = goal;
    goalSince_ = now_;
    repathAt_ = 0;
  }
  if (now_ >= repathAt_ || pathAt_ >= path_.size()) {
    path_ = grid_.Path(pos, goal_);
    // The first point is skipped when more follow, so the bot doesn't turn back to where its path
    // starts.
    pathAt_ = path_.size() > 1 ? 1 : 0;
    repathAt_ = now_ + 3;
  }
  while (pathAt_ < path_.size() && FlatDistance(pos, path_[pathAt_]) < kWaypointReached) ++pathAt_;
  // A few cells ahead while the way there is straight and clear.
  size_t ahead = pathAt_;
  // Looks at most three points past the current one and stops at the first blocked line, which
  // cuts the corners of the grid path.
  for (size_t i = pathAt_ + 1; i < path_.size() && i < pathAt_ + 4; ++i) {
    const Vector3 from = pos + Vector3(0, 0.6f, 0), to = path_[i] + Vector3(0, 0.6f, 0);
    if (engine::Physics::Linecast(from, to, engine::Physics::kDefaultRaycastLayers,
                                  engine::QueryTriggerInteraction::Ignore))
      break;
    ahead = i;
  }
  const Vector3 next = ahead < path_.size() ? path_[ahead] : goal_;
  activity_ = path_.empty() ? "lost" : "walking";
  const Vector3 eye = View(me).position();
  const float left = LookAt(eye, Vector3(next.x, eye.y, next.z), true);
  const bool there = FlatDistance(pos, goal_) < 1.0f;
  // Facing more than 35 degrees away, the bot creeps at a quarter of the speed until it has
  // turned, rather than running off sideways.
  gs.input.moveDirection = {0, there ? 0.0f : (left < 35 ? 1.0f : 0.25f)};

  // Stuck on an edge: jump, and walk the way again.
  if (now_ - progressAt_ > kStuckCheck) {
    // Less than half a unit since the last sample means stuck. The goal is also moved by up to 2
    // on each axis, so the new path may differ from the one that failed.
    if (!there && FlatDistance(pos, lastPos_) < 0.5f) {
      gs.input.mobileJumping = true;
      repathAt_ = 0;
      goal_ = grid_.NearestFree(goal_ + Vector3(Rand(-2.0f, 2.0f), 0, Rand(-2.0f, 2.0f)));
    }
    lastPos_ = pos;
    progressAt_ = now_;
  }
}

void Bot::HoldGun(PlayerNetwork& me) {
  // A bomb or an unthrown grenade in the hand: the switch button until a gun is there.
  const FireType t = WeaponType(me);
  // Throwing and planting need their own item in the hand, so no switch is made during either.
  if ((t == FireType::C4 || t == FireType::GRENADE_LAUNCHER || t == FireType::FlashBang || t == FireType::Knife) &&
      grenadeStep_ == 0 && plantingSince_ < 0 && now_ - switchedAt_ > kSwitchTapGap) {
    GameSettings::Get().input.switchWeaponIndex += 1;
    switchedAt_ = now_;
  }
}

// True means that the bomb has this frame and Update must stop, leaving the player still with the
// button held.
bool Bot::BombWork(RoomController& rc, PlayerNetwork& me) {
  GameSettings& gs = GameSettings::Get();
  if (!rc.mode().bombRounds() || !rc.ru) return false;
  RoomUI& ru = *rc.ru;
  // Planting: the carrier inside a site holds the bomb button until the bomb ticks.
  const bool carrier = me.playerTeam == wire::Team::B && (me.MeName == gs.C4Who || rc.C4XTag);
  if (plantingSince_ >= 0) {
    // Ends when the bomb ticks, the time is up or the player is out of the site; the frame then
    // goes on as usual.
    if (gs.C4on || now_ - plantingSince_ > kPlantGiveUp || !rc.C4Tag) {
      Lift(kBombFinger);
      plantingSince_ = -1;
      return false;
    }
    activity_ = "planting";
    return true;
  }
  // target_ still holds the previous frame's result here, so planting doesn't begin in the middle
  // of a fight.
  if (carrier && rc.C4Tag && !gs.C4on && !gs.TimeOff && target_.player.get() == nullptr) {
    Press(kBombFinger, ru.c4Button.mainArea);
    plantingSince_ = now_;
    activity_ = "planting";
    return true;
  }
  // Defusing: a team A player at the ticking bomb holds the defuse button.
  if (defusingSince_ >= 0) {
    if (!gs.C4on || now_ - defusingSince_ > kDefuseGiveUp || !rc.DiffuseTag) {
      Lift(kBombFinger);
      defusingSince_ = -1;
      return false;
    }
    activity_ = "defusing";
    return true;
  }
  if (me.playerTeam == wire::Team::A && gs.C4on && rc.DiffuseTag && !gs.TimeOff) {
    Press(kBombFinger, ru.DiffuseButton.mainArea);
    defusingSince_ = now_;
    activity_ = "defusing";
    return true;
  }
  return false;
}

// Steps: 0 waits for a chance, 1 takes the grenade in hand, 2 holds the fire button, 3 waits after
// the release. grenadeAt_ restarts at each change, so each wait counts from its own step.
void Bot::Grenade(RoomController& rc, PlayerNetwork& me, PlayerNetwork* enemy, float distance) {
  if (!rc.ru) return;
  RoomUI& ru = *rc.ru;
  switch (grenadeStep_) {
    case 0:
      if (!enemy || now_ < nextGrenade_ || distance < 10 || distance > 30 || !me.playerWeapons ||
          me.playerWeapons->selectedGrenade != 1)
        return;
      Press(kGrenadeFinger, ru.GrenadeButton.mainArea);  // the grenade button's tap
      grenadeStep_ = 1;
      grenadeAt_ = now_;
      return;
    case 1:
      Lift(kGrenadeFinger);
      if (now_ - grenadeAt_ > 0.6f) {
        // After 0.6 seconds without a grenade in hand the throw is dropped, and the pause below
        // applies as after a real one.
        if (WeaponType(me) != FireType::GRENADE_LAUNCHER) break;
        Press(kFireFinger, ru.fireButton.mainArea);  // the pin out
        grenadeStep_ = 2;
        grenadeAt_ = now_;
      }
      return;
    case 2:
      if (now_ - grenadeAt_ > 0.4f) {
        Lift(kFireFinger);  // thrown on release
        grenadeStep_ = 3;
        grenadeAt_ = now_;
      }
      return;
    default:
      if (now_ - grenadeAt_ > 1.0f) break;
      return;
  }
  // Also zeroes stick and swipe, which does no harm because Fight or Walk writes them later in the
  // same frame.
  ReleaseFingers();
  grenadeStep_ = 0;
  nextGrenade_ = now_ + Rand(15.0f, 25.0f);
}

// The rectangle's x counts from the right edge of the screen: at width 1920, x 100 and button
// width 120, the touch lands at 1760. Lifting first keeps one finger from being down twice.
void Bot::Press(int finger, const engine::Rect& m) {
  engine::App& app = engine::App::Current();
  const float W = static_cast<float>(app.screen.width());
  Lift(finger);
  const Vector2 at(W - m.x - m.width / 2, m.y + m.height / 2);
  app.input.FeedTouchDown(finger, at);
  fingersDown_.push_back({finger, at});
}

// Does nothing for a finger that isn't down, so callers may repeat it. The touch ends at the point
// where it began.
void Bot::Lift(int finger) {
  auto it = std::find_if(fingersDown_.begin(), fingersDown_.end(), [&](const Finger& f) { return f.id == finger; });
  if (it == fingersDown_.end()) return;
  engine::App::Current().input.FeedTouchUp(finger, it->at);
  fingersDown_.erase(it);
}

void Bot::ReleaseFingers() {
  while (!fingersDown_.empty()) Lift(fingersDown_.back().id);
  GameSettings& gs = GameSettings::Get();
  gs.input.moveDirection = {0, 0};
  gs.input.lookDirection = {0, 0};
  // These steps assume that their finger is down, so they end together with the touches.
  plantingSince_ = defusingSince_ = -1;
  grenadeStep_ = 0;
}

}  // namespace bots
