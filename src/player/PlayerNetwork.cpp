#include "player/PlayerNetwork.hpp"

// The damage layer fills this in (the report to the room master); until then a report goes nowhere.
void PlayerNetwork::ApplyDamage(const std::array<int, 3>& /*values*/) {}
