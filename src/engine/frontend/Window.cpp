/*
 * Owns the SDL window and its OpenGL context, from setup to teardown. The constructor goes from
 * video subsystem to window to context, and the destructor undoes this in reverse. The cached size
 * comes from the drawable, not from the requested size, and ReadPixels sizes its buffers from it,
 * so it has to be refreshed after a resize.
 */
#include "engine/frontend/Window.hpp"

#include <SDL.h>

#include <cstring>
#include <stdexcept>

#include "engine/frontend/Gl.hpp"

namespace engine::frontend {

Window::Window(const WindowConfig& config) {
  // Our own finger-0 touch stands for the mouse; SDL must not add copies in either direction.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    throw std::runtime_error(std::string("SDL video: ") + SDL_GetError());
#ifdef __EMSCRIPTEN__
  // WebGL 2, which is OpenGL ES 3.0.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
#else
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
#endif
  // SDL reads these attributes when it creates the window and context, so they have to be set
  // before both.
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | (config.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
  if (config.fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, config.width,
                             config.height, flags);
  if (!window_) {
    // The reason is copied first because the cleanup calls may replace SDL's error text. Cleanup
    // happens here since a constructor that throws never runs its destructor.
    std::string why = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    throw std::runtime_error("SDL window: " + why);
  }
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    std::string why = SDL_GetError();
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    throw std::runtime_error("OpenGL 3.3 core context: " + why);
  }
  SDL_GL_MakeCurrent(window_, context_);
  // The engine paces frames at the target frame rate itself.
  SDL_GL_SetSwapInterval(0);
  fullScreen_ = config.fullScreen;
  RefreshSize();
}

Window::~Window() {
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

// An empty drawable keeps the last good size and reports no change, so width and height do not
// drop to zero. Going from 1280x720 to 1920x1080 returns true once, then false until the next
// change.
bool Window::RefreshSize() {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  if (w <= 0 || h <= 0) return false;
  bool changed = w != width_ || h != height_;
  width_ = w;
  height_ = h;
  return changed;
}

void Window::SetSize(int width, int height, bool fullScreen) {
  // The mode switches first, so that a size given while leaving full screen applies to the normal
  // window. In full screen the desktop's size rules, and width and height are ignored.
  if (fullScreen != fullScreen_) {
    SDL_SetWindowFullscreen(window_, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    fullScreen_ = fullScreen;
  }
  if (!fullScreen && width > 0 && height > 0) SDL_SetWindowSize(window_, width, height);
  RefreshSize();
}

void Window::Swap() { SDL_GL_SwapWindow(window_); }

std::vector<unsigned char> Window::ReadPixels() const {
  const size_t row = static_cast<size_t>(width_) * 4;
  std::vector<unsigned char> bottomUp(row * static_cast<size_t>(height_));
  // Alignment 1 packs the rows without padding, matching the width * 4 bytes that the buffer and
  // the copy below assume.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  std::vector<unsigned char> topDown(bottomUp.size());
  // OpenGL returns the bottom row first, so the rows are flipped: at height 720, output row 0
  // comes from row 719.
  for (int y = 0; y < height_; ++y)
    std::memcpy(&topDown[static_cast<size_t>(y) * row], &bottomUp[static_cast<size_t>(height_ - 1 - y) * row], row);
  // The window has no use for alpha; a screenshot is opaque.
  for (size_t i = 3; i < topDown.size(); i += 4) topDown[i] = 255;
  return topDown;
}

}  // namespace engine::frontend
