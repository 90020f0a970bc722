#pragma once
// The desktop frontend of one App, added as its service: the SDL window, SDL events into the
// engine's input (phase 1,
// so the frame's input snapshot sees them), and the picture at the end of every frame: the 3D
// view, then the canvas tree, then the GUI service's last repaint list, drawn with ImGui draw lists. Drawing
// happens at the end of the frame so that every GUI pass of the frame, whichever service runs
// them, is done. Also: links opened by the game go to the desktop (xdg-open), and
// --screenshot-after writes a PNG of the frame once that much real time has passed, then quits.
//
// The picture and the window: the engine's screen is the picture's size. Until the game sets a
// resolution the screen follows the window's size; after Screen::SetResolution the picture keeps
// that size and the window keeps the player's (full screen follows the flag): a picture of
// another size is drawn offscreen and shown scaled into the window in its own proportions
// (letterboxed, see Letterbox), and pointer and finger positions map back into the picture.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/AppService.hpp"
#include "engine/frontend/Letterbox.hpp"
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
class MouseCapture;
class PictureTarget;

struct FrontendConfig {
  WindowConfig window;
  double screenshotAfter = -1;  // seconds of real time; below 0: none
  std::string screenshotPath;
  bool screenshotOfWindow = false;  // the whole window (bars included) instead of the game's picture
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

  // Writes the next drawn picture (at the screen's resolution; with `ofWindow` the whole window)
  // to `path` (false in `done` when it could not be written).
  void RequestScreenshot(std::string path, std::function<void(bool ok)> done = {}, bool ofWindow = false);
  // The last drawn picture as RGBA8 rows from the top, at the screen's resolution, and the
  // window's whole back buffer (both kept only while `keepFrames` is set).
  const std::vector<unsigned char>& lastFrame() const { return lastFrame_; }
  const std::vector<unsigned char>& lastWindowFrame() const { return lastWindowFrame_; }
  // Where the picture lies in the window.
  const Letterbox& letterbox() const { return box_; }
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
  std::unique_ptr<MouseCapture> capture_;
  std::unique_ptr<SceneView> scene_;
  std::unique_ptr<GlyphAtlas> glyphs_;
  std::unique_ptr<TextureCache> textures_;
  std::unique_ptr<OverlayPainter> painter_;
  std::unique_ptr<PictureTarget> picture_;
  Letterbox box_;
  bool followWindow_ = true;  // no resolution set yet: the screen is the window's size
  void* imgui_ = nullptr;     // ImGuiContext
  bool closed_ = false;
  bool keepFrames_ = false;
  bool autoShotTaken_ = false;
  int framesDrawn_ = 0;
  double startedAt_ = 0;
  std::vector<unsigned char> lastFrame_, lastWindowFrame_;
  struct Shot {
    std::string path;
    std::function<void(bool)> done;
    bool ofWindow;
  };
  std::vector<Shot> shots_;
};

}  // namespace engine::frontend
