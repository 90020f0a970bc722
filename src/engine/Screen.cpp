/*
 * Stores a requested size, keeping the old value where width or height is not positive, then
 * passes the resulting values to onChange if it is set.
 */
#include "engine/Screen.hpp"

namespace engine {

void Screen::SetResolution(int width, int height, bool fullScreen) {
  if (width > 0) width_ = width;
  if (height > 0) height_ = height;
  fullScreen_ = fullScreen;
  if (onChange) onChange(width_, height_, fullScreen_);
}

}  // namespace engine
