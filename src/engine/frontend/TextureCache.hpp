#pragma once
// GL textures of the engine's image assets, uploaded on first use from their RGBA pixels and
// released when the asset is gone. Assets without pixels have no texture: they draw as swatches.
#include <map>
#include <memory>

#include "engine/Texture.hpp"

namespace engine::frontend {

class TextureCache {
 public:
  TextureCache() = default;
  ~TextureCache();
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  // The GL texture of `texture`, or 0 when it has no pixels.
  unsigned Get(const std::shared_ptr<const Texture2D>& texture);
  // Frees the textures of assets that no longer exist.
  void Purge();
  size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::weak_ptr<const Texture2D> asset;
    unsigned id = 0;
  };
  std::map<const Texture2D*, Entry> entries_;
};

}  // namespace engine::frontend
