#pragma once
// Small builders for the menu scenes' canvas content. Positions are GUI-like: (x, y) of the
// element's top-left corner from the parent's top-left corner, y down, in canvas pixels.
#include <functional>
#include <memory>
#include <string>

#include "engine/Math.hpp"
#include "engine/gui/Font.hpp"

namespace engine {
class GameObject;
class Scene;
class Transform;
namespace gui {
class GUISkin;
}
namespace ui {
class Text;
class Image;
class Button;
class InputField;
class Toggle;
}  // namespace ui
}  // namespace engine

namespace content::kit {

// A screen-space canvas with its scaler and raycaster.
engine::GameObject& Canvas(engine::Scene& scene, const std::string& name, int sortingOrder = 0);
// An element anchored at the parent's top-left corner.
engine::GameObject& Element(engine::Scene& scene, engine::Transform& parent, const std::string& name, float x, float y,
                            float w, float h);
// An element filling its parent.
engine::GameObject& Fill(engine::Scene& scene, engine::Transform& parent, const std::string& name);
engine::ui::Image& Panel(engine::Scene& scene, engine::Transform& parent, const std::string& name, float x, float y,
                         float w, float h, engine::Color color);
engine::ui::Text& Label(engine::Scene& scene, engine::Transform& parent, const std::string& name,
                        const std::string& text, float x, float y, float w, float h, int fontSize = 16,
                        engine::gui::TextAnchor alignment = engine::gui::TextAnchor::MiddleLeft,
                        engine::Color color = engine::Color(1, 1, 1, 1));
// A button with a centred caption (the caption's Text is the button's first child).
engine::ui::Button& Button(engine::Scene& scene, engine::Transform& parent, const std::string& name,
                           const std::string& caption, float x, float y, float w, float h,
                           std::function<void()> onClick, engine::Color color = engine::Color(0.2f, 0.42f, 0.7f, 1));
engine::ui::InputField& Field(engine::Scene& scene, engine::Transform& parent, const std::string& name, float x,
                              float y, float w, float h, int characterLimit);
engine::ui::Toggle& Toggle(engine::Scene& scene, engine::Transform& parent, const std::string& name,
                           const std::string& caption, float x, float y);

// Stacks the active children of its object from the top, each below the one before (the room
// list's rows); runs every frame, so rows added or removed fall into place.
class VerticalStack;

// The game's GUI skin (the built-in look with the close icons), one per App.
std::shared_ptr<engine::gui::GUISkin> Skin();
// A GUI-style-set-up object for a scene (SetupGUIStyles with the game's skin).
void AddGuiStyles(engine::Scene& scene);

}  // namespace content::kit

#include "engine/Component.hpp"

namespace content::kit {

class VerticalStack : public engine::Component {
 public:
  float spacing = 2;
  void LateUpdate() override;
};

}  // namespace content::kit
