#pragma once
// One weapon slot that can wear a skin: the rifle key and the renderers of its first-person and
// world models (either may be missing).
#include <string>

#include "account/SkinRenderer.hpp"
#include "engine/Object.hpp"

namespace Quorvel {

struct WeaponClass {
  std::string name;
  engine::Ref<SkinRenderer> viewRenderer;
  engine::Ref<SkinRenderer> worldRenderer;
};

}  // namespace Quorvel
