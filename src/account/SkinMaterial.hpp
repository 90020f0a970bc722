#pragma once
// One material of a weapon skin: a name and the colour tint it gives the part it covers.
#include <string>

#include "engine/Math.hpp"

namespace Quorvel {

struct SkinMaterial {
  std::string name;
  engine::Color color = engine::Color::white();
};

}  // namespace Quorvel
