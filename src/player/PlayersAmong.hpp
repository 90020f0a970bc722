#pragma once
// The players an explosion's sphere reaches: each player whose collider tagged "Player" is among
// the colliders, once, in collider order.
#include <vector>

namespace engine {
class Collider;
}
class PlayerNetwork;

std::vector<PlayerNetwork*> PlayersAmong(const std::vector<engine::Collider*>& colliders);
