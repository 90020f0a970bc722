/*
 * Keeps one offscreen framebuffer with colour and depth-stencil renderbuffers, in which a frame is
 * drawn at its own resolution. Bind makes or resizes it and leaves it bound for drawing;
 * afterwards Present scales it into the window, or ReadPixels copies it to memory. Both use the
 * size stored by the last Bind, so Bind must come first.
 */
#include "engine/frontend/PictureTarget.hpp"

#include <cmath>
#include <cstring>

#include "engine/frontend/Gl.hpp"

namespace engine::frontend {

PictureTarget::~PictureTarget() { Release(); }

void PictureTarget::Release() {
  if (fbo_) glDeleteFramebuffers(1, &fbo_);
  if (color_) glDeleteRenderbuffers(1, &color_);
  if (depth_) glDeleteRenderbuffers(1, &depth_);
  fbo_ = color_ = depth_ = 0;
  width_ = height_ = 0;
}

unsigned PictureTarget::Bind(int width, int height) {
  // The framebuffer test matters for a first call with size 0 by 0, which would match the initial
  // size.
  if (width != width_ || height != height_ || !fbo_) {
    Release();
    width_ = width;
    height_ = height;
    glGenRenderbuffers(1, &color_);
    glBindRenderbuffer(GL_RENDERBUFFER, color_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  return fbo_;
}

std::vector<unsigned char> PictureTarget::ReadPixels() const {
  const size_t row = static_cast<size_t>(width_) * 4;
  std::vector<unsigned char> bottomUp(row * static_cast<size_t>(height_));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  std::vector<unsigned char> topDown(bottomUp.size());
  // GL returns the bottom row first, so the rows are reversed: with height 3, output row 0 comes
  // from row 2.
  for (int y = 0; y < height_; ++y)
    std::memcpy(&topDown[static_cast<size_t>(y) * row], &bottomUp[static_cast<size_t>(height_ - 1 - y) * row], row);
  // Blending while drawing can leave other alpha values in the picture; the returned image is made
  // opaque.
  for (size_t i = 3; i < topDown.size(); i += 4) topDown[i] = 255;
  return topDown;
}

void PictureTarget::Present(int windowW, int windowH, const Letterbox& box) const {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, windowW, windowH);
  // A clear obeys the scissor, so one left on would keep old pixels in the bars.
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // GL's window rows run up from the bottom; the box's from the top.
  const int x0 = static_cast<int>(std::lround(box.x)), x1 = static_cast<int>(std::lround(box.x + box.width));
  // In a window 600 high, a box at y 50 with height 500 gives y1 = 550 and y0 = 50. Edges are
  // rounded, not the size, so each lands on the pixel nearest its true place.
  const int y1 = windowH - static_cast<int>(std::lround(box.y));
  const int y0 = windowH - static_cast<int>(std::lround(box.y + box.height));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, width_, height_, x0, y0, x1, y1, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace engine::frontend
