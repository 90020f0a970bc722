#pragma once
// A hit area of a remote player's body (head, torso or limbs). The shooter's weapon hands it a
// hit; it works out from which side the hit came, as the victim will see it on his screen, and
// reports the damage through the player.
#include <array>

#include "engine/Component.hpp"
#include "engine/Math.hpp"

class PlayerNetwork;

class HitBox : public engine::Component {
 public:
  enum class BodyPart { Head = 0, Torso = 1, Limbs = 2 };

  BodyPart bodyPart = BodyPart::Torso;
  PlayerNetwork* playerNetwork = nullptr;
  engine::Vector3 cameraRelative;  // last hit point in the player's local space

  // Half-width of the front/back band of the hit direction, in the player's local x.
  static constexpr float kFrontBand = 0.14f;

  void AssignVariables(PlayerNetwork* pn, BodyPart part) {
    playerNetwork = pn;
    bodyPart = part;
  }
  // `values` = {weapon index, body part, 0}; element 2 becomes the hit direction.
  void Damage(std::array<int, 3> values, engine::Vector3 hitPoint);

  // The hit direction of a point in the player's local space: 1 front, 2 back, 3 left, 4 right;
  // exactly on a band edge it stays `given`.
  static int Direction(engine::Vector3 local, int given);
};
