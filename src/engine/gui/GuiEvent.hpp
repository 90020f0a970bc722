#pragma once
// One input event of the immediate-mode GUI, in GUI coordinates (origin top-left, y down).
#include <string>

#include "engine/Input.hpp"
#include "engine/Math.hpp"
#include "engine/gui/GuiBackend.hpp"

namespace engine::gui {

struct GuiEvent {
  EventType type = EventType::Repaint;
  Vector2 mousePosition;
  Vector2 delta;  // drags and the scroll wheel
  KeyCode keyCode = KeyCode::None;
  std::string character;  // one typed character (UTF-8) for KeyDown, or empty
};

}  // namespace engine::gui
