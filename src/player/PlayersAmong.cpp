/*
 * Maps colliders to their owning players by looking up the parent chain, dropping repeats.
 */
#include "player/PlayersAmong.hpp"

#include <algorithm>

#include "engine/GameObject.hpp"
#include "engine/physics/Collider.hpp"
#include "player/PlayerNetwork.hpp"

std::vector<PlayerNetwork*> PlayersAmong(const std::vector<engine::Collider*>& colliders) {
  std::vector<PlayerNetwork*> players;
  for (engine::Collider* c : colliders) {
    if (!c || !c->CompareTag("Player")) continue;
    PlayerNetwork* p = c->gameObject().GetComponentInParent<PlayerNetwork>();
    // Three tagged colliders under one player add it once; a tagged collider without a
    // PlayerNetwork above it adds nothing.
    if (p && std::find(players.begin(), players.end(), p) == players.end()) players.push_back(p);
  }
  return players;
}
