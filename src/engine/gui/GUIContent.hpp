#pragma once
// What a control shows: a text, a picture, or both.
#include <memory>
#include <string>

#include "engine/Texture.hpp"

namespace engine::gui {

struct GUIContent {
  std::string text;
  std::shared_ptr<const Texture2D> image;
  std::string tooltip;

  GUIContent() = default;
  GUIContent(std::string t) : text(std::move(t)) {}
  GUIContent(const char* t) : text(t ? t : "") {}
  GUIContent(std::shared_ptr<const Texture2D> img) : image(std::move(img)) {}
  GUIContent(const std::shared_ptr<Texture2D>& img) : image(img) {}
  GUIContent(std::string t, std::shared_ptr<const Texture2D> img) : text(std::move(t)), image(std::move(img)) {}
};

}  // namespace engine::gui
