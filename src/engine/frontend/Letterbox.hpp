#pragma once
// Where the game's picture (the screen's resolution) lies in a window of another size: scaled by
// one factor to fill the window in its own proportions, centred, black bars on the other two sides.
// Window points have their origin top-left (SDL's); picture points bottom-left (the engine's).
#include <algorithm>

#include "engine/Math.hpp"

namespace engine::frontend {

struct Letterbox {
  float scale = 1;              // window pixels per picture pixel
  float x = 0, y = 0;           // the picture's top-left corner in the window
  float width = 0, height = 0;  // the picture's size in the window
  float pictureHeight = 0;

  static Letterbox Fit(int pictureW, int pictureH, int windowW, int windowH) {
    Letterbox b;
    const float pw = static_cast<float>(std::max(1, pictureW)), ph = static_cast<float>(std::max(1, pictureH));
    const float ww = static_cast<float>(std::max(1, windowW)), wh = static_cast<float>(std::max(1, windowH));
    b.scale = std::min(ww / pw, wh / ph);
    b.width = pw * b.scale;
    b.height = ph * b.scale;
    b.x = (ww - b.width) / 2;
    b.y = (wh - b.height) / 2;
    b.pictureHeight = ph;
    return b;
  }
  // A window point (top-left origin) as a picture point (bottom-left origin); points on the bars
  // fall outside the picture.
  Vector2 ToPicture(float windowX, float windowY) const {
    return {(windowX - x) / scale, pictureHeight - (windowY - y) / scale};
  }
};

}  // namespace engine::frontend
