#pragma once
// Bot: plays the local player of its App the way a person at the touch screen does. Every frame
// (after the HUD's touch pass, before the player's components read them) it writes the shared input
// flags the touch controls write (move stick, look swipe, fire, reload, weapon switch) and puts
// fingers on the HUD's bomb, defuse and grenade buttons; it chooses its team and buys through the
// scoreboard's and the buy menu's own taps. What it decides on is what a player knows: its own
// position and view, the enemies in its line of sight, the map it walks, the HUD's round state.
#include <string>
#include <vector>

#include "bots/NavGrid.hpp"
#include "engine/Component.hpp"
#include "engine/Math.hpp"
#include "engine/Object.hpp"
#include "match/Wire.hpp"

class PlayerNetwork;
class RoomController;

namespace bots {

// How human the bot is. Times in seconds, angles in degrees.
struct BotSkill {
  float reactionMin = 0.25f, reactionMax = 0.5f;  // from first sight to the first shot
  float aimErrorDegrees = 3.0f;                   // spread of the aim point around the chest, at first sight
  float aimSettle = 1.2f;                         // seconds on a target until the error has halved
  float turnGain = 0.35f;                         // share of the remaining angle turned in one frame
  float fireCone = 3.5f;                          // fires once the view is this close to the aim point
  float viewAngle = 75.0f;                        // half the field in which it notices enemies
  float viewDistance = 70.0f;
};

class Bot : public engine::Component {
 public:
  BotSkill skill;
  wire::Team preferredTeam = wire::Team::None;  // A or B in team modes; None takes the smaller team
  bool chooseTeam = true;                       // false until the one who runs the bot lets it pick a side

  void Update() override;

  // What the bot does now, for logs and tests.
  const std::string& activity() const { return activity_; }

 private:
  struct Target {
    engine::Ref<PlayerNetwork> player;
    float seenAt = 0, fireAt = 0, errorUntil = 0;
    engine::Vector3 error;
  };

  void ChooseTeam(RoomController& rc);
  void OnSpawn(RoomController& rc, PlayerNetwork& me);
  void Buy(RoomController& rc);
  PlayerNetwork* Spot(RoomController& rc, PlayerNetwork& me, engine::Vector3 eye, engine::Vector3 facing);
  bool Visible(engine::Vector3 eye, PlayerNetwork& other, engine::Vector3& aimPoint) const;
  void Fight(PlayerNetwork& me, engine::Vector3 eye, engine::Vector3 aimPoint);
  void Walk(RoomController& rc, PlayerNetwork& me);
  engine::Vector3 Goal(RoomController& rc, PlayerNetwork& me);
  // Turns the view towards `point` through the look swipe; the angle left, in degrees.
  float LookAt(engine::Vector3 eye, engine::Vector3 point, bool level);
  void Reload(PlayerNetwork& me, bool fighting);
  bool BombWork(RoomController& rc, PlayerNetwork& me);
  void Grenade(RoomController& rc, PlayerNetwork& me, PlayerNetwork* enemy, float distance);
  void HoldGun(PlayerNetwork& me);
  void ReleaseFingers();
  // A finger on a HUD button (by its hit rectangle), or lifted from it.
  void Press(int finger, const engine::Rect& mainArea);
  void Lift(int finger);

  NavGrid grid_;
  engine::Ref<PlayerNetwork> me_;
  Target target_;
  std::vector<engine::Vector3> path_;
  size_t pathAt_ = 0;
  engine::Vector3 goal_;
  float goalSince_ = 0, repathAt_ = 0;
  engine::Vector3 lastPos_;
  float progressAt_ = 0;
  int site_ = 0;  // 0 A, 1 B: the site this round's plan is about
  float now_ = 0, spawnedAt_ = 0, teamAt_ = -1, strafeUntil_ = 0;
  float strafe_ = 0;
  bool bought_ = false;
  float plantingSince_ = -1, defusingSince_ = -1;
  int grenadeStep_ = 0;
  float grenadeAt_ = 0, nextGrenade_ = 0, switchedAt_ = 0;
  struct Finger {
    int id;
    engine::Vector2 at;
  };
  std::vector<Finger> fingersDown_;
  std::string activity_ = "waiting";
};

}  // namespace bots
