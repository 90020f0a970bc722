#pragma once
// A thrown hand grenade: every client flies its own copy (named "Grenade1(Clone)" or
// "Grenade2(Clone)" after the thrower's team) and detonates it when the fuse runs out; the damage
// calls change health only on the room master, so a blast counts once.
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.hpp"
#include "match/Wire.hpp"

namespace engine {
class Collider;
class Rigidbody;
struct AudioClip;
}  // namespace engine

class Grenade : public engine::Component {
 public:
  std::vector<engine::Collider*> ArroundNear, Arround;
  float timeLeft = 2.5f;       // the fuse
  std::string particleEffect;  // explosion effect template
  engine::Rigidbody* rb = nullptr;
  int kilrID = 0;  // the thrower's actor number
  std::shared_ptr<const engine::AudioClip> BomBsound;
  engine::GameObject* GrenadeTp = nullptr;  // the visible model

  static constexpr float kInnerRadius = 6, kOuterRadius = 12;
  // Layers whose pairs never collide while grenades fly (the player's own and the thrown objects').
  static constexpr int kIgnoreLayerA = 10, kIgnoreLayerB = 11;

  void Start() override;
  void Update() override;

  // Whether a grenade of this copy name hurts a player of `team` in `mode`: in the team modes a
  // team's grenade spares the team, the thrower included; otherwise it hurts everybody.
  static bool Hurts(const std::string& grenadeName, const std::string& mode, wire::Team team);

 private:
  void Detonate();
};
