/*
 * Builds texture and sprite assets in memory, handing each back under shared ownership so that
 * many sprites can point at one texture.
 */
#include "engine/Texture.hpp"

namespace engine {

std::shared_ptr<Texture2D> Texture2D::Solid(std::string name, int width, int height, Color color) {
  auto t = std::make_shared<Texture2D>();
  t->name = std::move(name);
  t->width = width;
  t->height = height;
  t->color = color;
  // Clamps to 0..1, then rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128, and 1.5 gives
  // 255.
  auto byte = [](float v) { return static_cast<uint8_t>(Mathf::Clamp01(v) * 255.0f + 0.5f); };
  t->pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  for (size_t i = 0; i < t->pixels.size(); i += 4) {
    t->pixels[i] = byte(color.r);
    t->pixels[i + 1] = byte(color.g);
    t->pixels[i + 2] = byte(color.b);
    t->pixels[i + 3] = byte(color.a);
  }
  return t;
}

std::shared_ptr<Sprite> Sprite::Of(std::shared_ptr<const Texture2D> texture, std::string name) {
  auto s = std::make_shared<Sprite>();
  // An empty name takes the texture's; both reads of the texture must come before it is moved
  // below.
  s->name = name.empty() && texture ? texture->name : std::move(name);
  if (texture) s->rect = Rect(0, 0, static_cast<float>(texture->width), static_cast<float>(texture->height));
  s->texture = std::move(texture);
  return s;
}

}  // namespace engine
