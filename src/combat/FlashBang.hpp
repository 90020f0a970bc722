#pragma once
// A thrown flashbang: every client flies its own copy; at the end of its fuse it blinds every player
// whose view it is in and whose line to it one of four sample points keeps clear.
#include <string>
#include <vector>

#include "engine/Component.hpp"
#include "engine/Math.hpp"

namespace engine {
class Collider;
class Rigidbody;
}  // namespace engine

class FlashBang : public engine::Component {
 public:
  std::vector<engine::Collider*> ArroundNear, Arround;
  float timeLeft = 1.6f;
  std::string particleEffect;
  engine::Rigidbody* rb = nullptr;
  engine::GameObject* FlashTP = nullptr;
  engine::GameObject* FlashDw = nullptr;

  static constexpr float kRadius = 25;
  static constexpr float kViewAngle = 110;
  static constexpr int kIgnoreLayerA = 9, kIgnoreLayerB = 11;

  void Start() override;
  void Update() override;

  // Whether a flash at `flash` reaches a player at `player` looking along `forward` (the line test
  // against the default layers from four sample points, any clear one facing the player blinds).
  static bool Blinds(engine::Vector3 flash, engine::Vector3 player, engine::Vector3 forward);

 private:
  void Detonate();
};
