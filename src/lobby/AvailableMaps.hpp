#pragma once
// One map the lobby offers for room creation: the name shown, which is also the map scene's name,
// and its preview picture (may be absent).
#include <memory>
#include <string>

#include "engine/Texture.hpp"

struct AvailableMaps {
  std::string mapName;
  std::shared_ptr<const engine::Texture2D> mapPreview;

  // A sprite of the whole texture with its pivot at the centre; null without a preview.
  std::shared_ptr<engine::Sprite> ToSprite() const {
    if (!mapPreview) return nullptr;
    auto s = engine::Sprite::Of(mapPreview, mapName);
    s->pivot = {0.5f, 0.5f};
    return s;
  }
};
