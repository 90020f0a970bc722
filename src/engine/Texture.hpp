#pragma once
// Image assets: a texture is a named image with a size and, when it was made in memory, RGBA8
// pixels; a sprite is a named rectangle of a texture. Without pixels a frontend draws a flat
// swatch of the texture's colour.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Math.hpp"

namespace engine {

struct Texture2D {
  std::string name;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;   // width * height * 4 bytes (RGBA8, first row at the top), or empty
  Color color = Color::white();  // the swatch colour when there are no pixels

  static std::shared_ptr<Texture2D> Solid(std::string name, int width, int height, Color color);
};

struct Sprite {
  std::string name;
  std::shared_ptr<const Texture2D> texture;
  Rect rect;  // pixels of the texture
  Vector2 pivot{0.5f, 0.5f};

  static std::shared_ptr<Sprite> Of(std::shared_ptr<const Texture2D> texture, std::string name = "");
};

}  // namespace engine
