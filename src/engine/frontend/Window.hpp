#pragma once
// The desktop window: an SDL2 window with an OpenGL 3.3 core context. Its size drives the engine's
// screen (ReportSize on every resize) and it follows the screen's SetResolution and full screen.
#include <string>
#include <vector>

struct SDL_Window;
typedef void* SDL_GLContext;

namespace engine::frontend {

struct WindowConfig {
  std::string title = "Vantrell Ops";
  int width = 1280;
  int height = 720;
  bool fullScreen = false;
  bool hidden = false;  // benchmarks and tests that never show it
};

class Window {
 public:
  // Opens the window; throws std::runtime_error with SDL's reason when it cannot.
  explicit Window(const WindowConfig& config);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  SDL_Window* handle() const { return window_; }
  SDL_GLContext context() const { return context_; }
  // Drawable size in pixels.
  int width() const { return width_; }
  int height() const { return height_; }
  bool fullScreen() const { return fullScreen_; }

  // Re-reads the drawable size (after a resize event); true when it changed.
  bool RefreshSize();
  void SetSize(int width, int height, bool fullScreen);
  void Swap();
  // The back buffer as RGBA8 rows from the top (for screenshots); call before Swap.
  std::vector<unsigned char> ReadPixels() const;

 private:
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  int width_ = 0, height_ = 0;
  bool fullScreen_ = false;
};

}  // namespace engine::frontend
