#pragma once
// The leaderboard's icon for one of the first places.
#include <memory>

#include "engine/Texture.hpp"

namespace Quorvel {

struct RankIcon {
  std::shared_ptr<const engine::Sprite> sprite;
  int position = 0;  // not consulted: the icon's index in the list is its place
};

}  // namespace Quorvel
