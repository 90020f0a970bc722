#pragma once
// Motion blur as a simple post effect: the scene is drawn into an offscreen image, which is mixed
// with the previous frames' result (weight kHistoryWeight x amount) and shown. Amount 0 draws
// straight to the window and forgets the history.
#include <memory>

namespace engine::frontend {

class GlProgram;

class MotionBlur {
 public:
  // How much of the earlier frames one frame keeps at amount 1 (below 1 so the image settles).
  static constexpr float kHistoryWeight = 0.85f;

  MotionBlur();
  ~MotionBlur();
  MotionBlur(const MotionBlur&) = delete;
  MotionBlur& operator=(const MotionBlur&) = delete;

  // Binds where the scene is drawn this frame (the offscreen image when amount > 0); `target` is
  // the framebuffer the frame goes to (0: the window's).
  void Begin(int width, int height, float amount, unsigned target = 0);
  // Mixes and shows the result in the target framebuffer, which is left bound.
  void End();

 private:
  void Resize(int width, int height);
  void Release();

  std::unique_ptr<GlProgram> program_;
  unsigned vao_ = 0;
  unsigned sceneFbo_ = 0, sceneColor_ = 0, sceneDepth_ = 0;
  unsigned historyFbo_[2] = {}, historyColor_[2] = {};
  int width_ = 0, height_ = 0;
  unsigned target_ = 0;
  int current_ = 0;
  bool historyValid_ = false;
  bool active_ = false;
  float amount_ = 0;
};

}  // namespace engine::frontend
