#pragma once
// A canvas image that follows the pointer (the mouse, or the first touch).
#include "engine/Component.hpp"

namespace engine::frontend::demo {

class PointerImage : public Component {
 public:
  void LateUpdate() override;
};

}  // namespace engine::frontend::demo
