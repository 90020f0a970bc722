#pragma once
// The desktop frontend of one App, added as its service: the SDL window (its size is the engine's
// screen; it follows SetResolution and full screen), SDL events into the engine's input (phase 1,
// so the frame's input snapshot sees them), and the picture at the end of every frame: the 3D
// view, then the canvas tree, then the GUI service's last repaint list, drawn with ImGui draw lists. Drawing
// happens at the end of the frame so that every GUI pass of the frame, whichever service runs
// them, is done. Also: links opened by the game go to the desktop (xdg-open), and
// --screenshot-after writes a PNG of the frame once that much real time has passed, then quits.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/AppService.hpp"
#include "engine/frontend/Window.hpp"

namespace engine {
class App;
}

namespace engine::frontend {

class SceneView;
class OverlayPainter;
class GlyphAtlas;
class TextureCache;
class SdlInput;

struct FrontendConfig {
  WindowConfig window;
  double screenshotAfter = -1;  // seconds of real time; below 0: none
  std::string screenshotPath;
  bool quitAfterScreenshot = true;
  bool openLinks = true;  // hand opened links to the desktop's handler
};

class Frontend : public AppService {
 public:
  Frontend(App& app, FrontendConfig config);
  ~Frontend() override;

  void OnMainThread() override;
  void OnEndOfFrame() override;

  // Runs the App on the wall clock until it quits or the window is closed.
  void Run();
  bool closed() const { return closed_; }

  // Writes the next drawn frame to `path` (false in `done` when it could not be written).
  void RequestScreenshot(std::string path, std::function<void(bool ok)> done = {});
  // The last drawn frame as RGBA8 rows from the top (kept only while `keepFrames` is set).
  const std::vector<unsigned char>& lastFrame() const { return lastFrame_; }
  void SetKeepFrames(bool keep) { keepFrames_ = keep; }

  Window& window() { return *window_; }
  SceneView& sceneView() { return *scene_; }
  int framesDrawn() const { return framesDrawn_; }
  // Distinct faces and sizes among the glyphs in the atlas so far.
  size_t fontCount() const;
  const GlyphAtlas& glyphs() const { return *glyphs_; }

 private:
  void Draw();
  void FollowScreen(int width, int height, bool fullScreen);

  App& app_;
  FrontendConfig config_;
  std::unique_ptr<Window> window_;
  std::unique_ptr<SdlInput> input_;
  std::unique_ptr<SceneView> scene_;
  std::unique_ptr<GlyphAtlas> glyphs_;
  std::unique_ptr<TextureCache> textures_;
  std::unique_ptr<OverlayPainter> painter_;
  void* imgui_ = nullptr;  // ImGuiContext
  bool closed_ = false;
  bool keepFrames_ = false;
  bool autoShotTaken_ = false;
  int framesDrawn_ = 0;
  double startedAt_ = 0;
  std::vector<unsigned char> lastFrame_;
  struct Shot {
    std::string path;
    std::function<void(bool)> done;
  };
  std::vector<Shot> shots_;
};

}  // namespace engine::frontend
