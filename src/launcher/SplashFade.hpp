#pragma once
// The splash screen's placeholder: its fade image and the scene it would lead to; no behaviour.
#include "engine/Component.hpp"
#include "engine/Object.hpp"

namespace engine::ui {
class Image;
}

class SplashFade : public engine::Component {
 public:
  engine::Ref<engine::ui::Image> fade;
  int levelIndex = 0;
};
