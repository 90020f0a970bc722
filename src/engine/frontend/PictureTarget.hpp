#pragma once
// The game's picture when the window has another size: the frame is drawn offscreen at the
// screen's resolution, then shown scaled into the window's letterbox (black bars around it).
#include <vector>

#include "engine/frontend/Letterbox.hpp"

namespace engine::frontend {

class PictureTarget {
 public:
  PictureTarget() = default;
  ~PictureTarget();
  PictureTarget(const PictureTarget&) = delete;
  PictureTarget& operator=(const PictureTarget&) = delete;

  // Binds the offscreen picture of this size for drawing (made or resized as needed); its framebuffer.
  unsigned Bind(int width, int height);
  // The picture as RGBA8 rows from the top.
  std::vector<unsigned char> ReadPixels() const;
  // Draws the picture into the window's back buffer at `box`, the rest black.
  void Present(int windowW, int windowH, const Letterbox& box) const;

 private:
  void Release();
  unsigned fbo_ = 0, color_ = 0, depth_ = 0;
  int width_ = 0, height_ = 0;
};

}  // namespace engine::frontend
