#include "engine/gui/Font.hpp"

namespace engine::gui {

std::shared_ptr<const Font> Font::Default() {
  // Immutable, so one instance serves every App.
  static const std::shared_ptr<const Font> font = std::make_shared<Font>();
  return font;
}

std::shared_ptr<const Font> Font::Named(std::string name, bool bold) {
  auto f = std::make_shared<Font>();
  f->name = std::move(name);
  f->bold = bold;
  return f;
}

}  // namespace engine::gui
