/*
 * Uploads an asset's pixels on the first Get and returns the stored GL id afterwards. Entries are
 * keyed by raw address and hold a weak pointer, so the cache never keeps an asset alive; Purge, or
 * a Get at a reused address, deletes the stale texture. The GL calls need a current context, those
 * in the destructor included.
 */
#include "engine/frontend/TextureCache.hpp"

#include "engine/frontend/Gl.hpp"

namespace engine::frontend {

TextureCache::~TextureCache() {
  for (auto& [key, e] : entries_) glDeleteTextures(1, &e.id);
}

unsigned TextureCache::Get(const std::shared_ptr<const Texture2D>& t) {
  // The size_t casts keep the product from overflowing int; a 2 by 2 image needs 16 bytes.
  if (!t || t->width <= 0 || t->height <= 0 ||
      t->pixels.size() < static_cast<size_t>(t->width) * static_cast<size_t>(t->height) * 4)
    return 0;
  auto it = entries_.find(t.get());
  if (it != entries_.end()) {
    if (!it->second.asset.expired()) return it->second.id;
    glDeleteTextures(1, &it->second.id);  // an old asset's address came back for a new one
    entries_.erase(it);
  }
  Entry e;
  e.asset = t;
  glGenTextures(1, &e.id);
  glBindTexture(GL_TEXTURE_2D, e.id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width, t->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, t->pixels.data());
  // No mipmaps are uploaded, so the default mipmapped filter would leave the texture incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  entries_[t.get()] = e;
  return e.id;
}

void TextureCache::Purge() {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->second.asset.expired()) {
      glDeleteTextures(1, &it->second.id);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace engine::frontend
