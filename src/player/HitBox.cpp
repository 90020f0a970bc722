/*
 * Converts a world hit point into a side of the player and passes it on with the damage values.
 */
#include "player/HitBox.hpp"

#include "engine/Transform.hpp"
#include "player/PlayerNetwork.hpp"

int HitBox::Direction(engine::Vector3 local, int given) {
  // x = 0.1, z = -0.3 gives 2.
  if (local.x > -kFrontBand && local.x < kFrontBand) return local.z > 0 ? 1 : 2;
  if (local.x < -kFrontBand) return 3;
  if (local.x > kFrontBand) return 4;
  return given;
}

void HitBox::Damage(std::array<int, 3> values, engine::Vector3 hitPoint) {
  if (!playerNetwork) return;
  cameraRelative = playerNetwork->transform().InverseTransformPoint(hitPoint);
  values[2] = Direction(cameraRelative, values[2]);
  playerNetwork->ApplyDamage(values);
}
