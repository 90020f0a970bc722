#pragma once
// A page of the shop with the button that opens it; a skin tab is the page of one rifle with its
// highlight frame.
#include <string>

#include "engine/Object.hpp"

namespace engine {
class GameObject;
namespace ui {
class Button;
}
}  // namespace engine

namespace Quorvel {

struct Tab {
  engine::Ref<engine::GameObject> gameObject;
  engine::Ref<engine::ui::Button> button;
};

struct SkinTab : Tab {
  std::string name;  // the rifle key
  engine::Ref<engine::GameObject> gameObjectFrame;
};

}  // namespace Quorvel
