#pragma once
// Screen size, resolution, full screen and the target frame rate. A window frontend follows
// SetResolution through `onChange`; headless, the values simply hold.
#include <functional>

namespace engine {

class Screen {
 public:
  static constexpr int kDefaultWidth = 1280;
  static constexpr int kDefaultHeight = 720;

  int width() const { return width_; }
  int height() const { return height_; }
  bool fullScreen() const { return fullScreen_; }
  float dpi() const { return dpi_; }
  int targetFrameRate() const { return targetFrameRate_; }

  void SetResolution(int width, int height, bool fullScreen);
  void SetFullScreen(bool on) { SetResolution(width_, height_, on); }
  // -1 is the platform's default rate (the wall clock then runs at 60).
  void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }
  // The window reports its real size (no callback back to it).
  void ReportSize(int width, int height) {
    width_ = width;
    height_ = height;
  }
  void SetDpi(float dpi) { dpi_ = dpi; }
  // The game holds the pointer: a window hides it and reports only its motion (the mouse looks
  // instead of pointing). Headless it is only a value.
  bool cursorLocked() const { return cursorLocked_; }
  void SetCursorLocked(bool locked) { cursorLocked_ = locked; }

  std::function<void(int width, int height, bool fullScreen)> onChange;

 private:
  int width_ = kDefaultWidth;
  int height_ = kDefaultHeight;
  bool fullScreen_ = false;
  float dpi_ = 96.0f;
  int targetFrameRate_ = -1;
  bool cursorLocked_ = false;
};

}  // namespace engine
