#pragma once
// A canvas image that follows the pointer (the mouse, or the first touch).
#include "engine/Component.hpp"

namespace content::demo {

class PointerImage : public engine::Component {
 public:
  void LateUpdate() override;
};

}  // namespace content::demo
