#pragma once
// Fills the shared GUI styles of GameSettings from the scene's skin when it is created, before any
// component of its scene draws. Every scene whose screens use the shared styles holds one.
#include <memory>

#include "engine/Component.hpp"

namespace engine {
struct Texture2D;
namespace gui {
class GUISkin;
class Font;
}  // namespace gui
}  // namespace engine

class SetupGUIStyles : public engine::Component {
 public:
  std::shared_ptr<engine::gui::GUISkin> guiSkin;
  std::shared_ptr<const engine::gui::Font> KillFont;
  std::shared_ptr<const engine::Texture2D> closeIcon, closeIconHover;

  // The eleven styles in their order (also run at Awake).
  void Apply();
  void Awake() override { Apply(); }
};
