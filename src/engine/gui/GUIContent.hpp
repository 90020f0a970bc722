#pragma once
// What a control shows: a text, a picture, or both. Made from a named string or a literal, the
// content refers to it (a control reads it during its call and copies nothing); made from a
// temporary string, it keeps that string, so a content held longer than the call never dangles.
#include <memory>
#include <string>
#include <string_view>

#include "engine/Texture.hpp"

namespace engine::gui {

class GUIContent {
 public:
  GUIContent() = default;
  GUIContent(const std::string& t) : text_(t) {}                                      // NOLINT: a string converts
  GUIContent(std::string&& t) : owned_(std::move(t)), owns_(true) {}                  // NOLINT
  GUIContent(const char* t) : text_(t ? std::string_view(t) : std::string_view()) {}  // NOLINT
  GUIContent(std::shared_ptr<const Texture2D> img) : image(std::move(img)) {}         // NOLINT
  GUIContent(const std::shared_ptr<Texture2D>& img) : image(img) {}                   // NOLINT
  GUIContent(const std::string& t, std::shared_ptr<const Texture2D> img) : image(std::move(img)), text_(t) {}
  GUIContent(std::string&& t, std::shared_ptr<const Texture2D> img)
      : image(std::move(img)), owned_(std::move(t)), owns_(true) {}

  std::string_view text() const { return owns_ ? std::string_view(owned_) : text_; }
  // A copy that keeps its own text (for contents stored past the string they refer to).
  GUIContent Owned() const {
    GUIContent c(std::string(text()), image);
    c.tooltip = tooltip;
    return c;
  }

  std::shared_ptr<const Texture2D> image;
  std::string tooltip;

 private:
  std::string_view text_;
  std::string owned_;
  bool owns_ = false;
};

}  // namespace engine::gui
