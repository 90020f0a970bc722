#include "engine/frontend/Frontend.hpp"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "engine/App.hpp"
#include "engine/frontend/Gl.hpp"
#include "engine/frontend/GlProgram.hpp"
#include "engine/frontend/GlyphAtlas.hpp"
#include "engine/frontend/MouseCapture.hpp"
#include "engine/frontend/OverlayPainter.hpp"
#include "engine/frontend/PictureTarget.hpp"
#include "engine/frontend/SceneView.hpp"
#include "engine/frontend/Screenshot.hpp"
#include "engine/frontend/SdlInput.hpp"
#include "engine/frontend/TextureCache.hpp"
#include "engine/gui/GuiService.hpp"
#include "engine/ui/CanvasDraw.hpp"
#include "engine/ui/ScreenKeyboard.hpp"

namespace engine::frontend {

namespace {

// Frames between two sweeps of the textures of assets that are gone.
constexpr int kPurgeEveryFrames = 300;

// The desktop's link handler, started without a shell so the link is only ever an argument. The
// handler runs as a grandchild so that nobody has to wait for it.
bool OpenOnDesktop(const std::string& url) {
  if (url.empty() || url[0] == '-') return false;  // never read as an option of the handler
  char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()), nullptr};
  pid_t child = fork();
  if (child < 0) return false;
  // The middle child exits at once, so the wait below is short, and the orphaned grandchild is
  // reaped by the system instead of staying a zombie of this process.
  if (child == 0) {
    pid_t grandchild = fork();
    if (grandchild == 0) {
      execvp("xdg-open", argv);
      // _exit skips the exit handlers and stdio buffers copied from the parent, which must not run
      // or be flushed twice.
      _exit(127);
    }
    _exit(grandchild < 0 ? 1 : 0);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // True means that the second fork worked; the exit code of xdg-open itself is not seen here.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

void HoldGlDriverLoaded();

Frontend::Frontend(App& app, FrontendConfig config) : app_(app), config_(std::move(config)) {
  HoldGlDriverLoaded();
  window_ = std::make_unique<Window>(config_.window);
  app_.screen.ReportSize(window_->width(), window_->height());
  if (window_->fullScreen() != app_.screen.fullScreen()) {
    // Keep the screen's flag in step with the window without calling back into it.
    auto keep = std::move(app_.screen.onChange);
    app_.screen.SetResolution(window_->width(), window_->height(), window_->fullScreen());
    app_.screen.onChange = std::move(keep);
  }
  app_.screen.onChange = [this](int w, int h, bool fs) { FollowScreen(w, h, fs); };
  if (config_.openLinks)
    app_.device.urlHandler = [this](const std::string& url) {
      if (!OpenOnDesktop(url)) app_.log.Error("frontend: could not hand the link to the desktop");
    };

  IMGUI_CHECKVERSION();
  imgui_ = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
  // Rectangles land on whole pixels as the canvas and GUI computed them: no feathered edges.
  ImGui::GetStyle().AntiAliasedFill = false;
  ImGui::GetStyle().AntiAliasedLines = false;
  ImGui_ImplSDL2_InitForOpenGL(window_->handle(), window_->context());
  ImGui_ImplOpenGL3_Init(GlslVersionLine());

  input_ = std::make_unique<SdlInput>();
  capture_ = std::make_unique<MouseCapture>();
  scene_ = std::make_unique<SceneView>();
  glyphs_ = std::make_unique<GlyphAtlas>();
  textures_ = std::make_unique<TextureCache>();
  painter_ = std::make_unique<OverlayPainter>(*glyphs_, *textures_);
  picture_ = std::make_unique<PictureTarget>();
  // A touch-only player types through it (it shows only before any physical key is pressed).
  ui::ScreenKeyboard::Install(app_);
  startedAt_ = app_.time.realtimeSinceStartup;
}

Frontend::~Frontend() {
  app_.screen.onChange = nullptr;
  if (config_.openLinks) app_.device.urlHandler = nullptr;
  ImGui::SetCurrentContext(static_cast<ImGuiContext*>(imgui_));
  painter_.reset();
  picture_.reset();
  glyphs_.reset();
  textures_.reset();
  scene_.reset();
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext(static_cast<ImGuiContext*>(imgui_));
  capture_.reset();
  window_.reset();
}

size_t Frontend::fontCount() const { return glyphs_->sizeCount(); }

void Frontend::FollowScreen(int, int, bool fullScreen) {
  // The picture takes the resolution (the screen holds it already); the window stays as the
  // player sized it and only follows full screen.
  followWindow_ = false;
  if (fullScreen != window_->fullScreen()) window_->SetSize(0, 0, fullScreen);
}

void Frontend::OnMainThread() {
  SDL_Event e;
  capture_->Follow(app_.screen.cursorLocked());
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_QUIT) {
      closed_ = true;
      app_.Quit();
      continue;
    }
    if (e.type == SDL_WINDOWEVENT) {
      switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
          if (window_->RefreshSize() && followWindow_) app_.screen.ReportSize(window_->width(), window_->height());
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          input_->ReleaseAll(app_.input);
          app_.SetFocus(false);
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          app_.SetFocus(true);
          break;
        case SDL_WINDOWEVENT_CLOSE:
          closed_ = true;
          app_.Quit();
          break;
        default:
          break;
      }
      continue;
    }
    if (!capture_->Feed(e, app_.input)) {
      // Events come in window points, which a high-density display makes fewer than pixels.
      int pw = 0, ph = 0;
      SDL_GetWindowSize(window_->handle(), &pw, &ph);
      const Letterbox points = Letterbox::Fit(app_.screen.width(), app_.screen.height(), pw, ph);
      input_->Feed(e, app_.input, pw, ph, points);
    }
  }
}

void Frontend::OnEndOfFrame() { Draw(); }

void Frontend::Run() {
  // The predicate turns false once a quit or close event has set closed_, which OnMainThread does.
  app_.RunWallClock([this] { return !closed_; });
}

void Frontend::RequestScreenshot(std::string path, std::function<void(bool)> done, bool ofWindow) {
  shots_.push_back({std::move(path), std::move(done), ofWindow});
}

void Frontend::Draw() {
  ImGui::SetCurrentContext(static_cast<ImGuiContext*>(imgui_));
  SDL_GL_MakeCurrent(window_->handle(), window_->context());
  const int w = std::max(1, app_.screen.width()), h = std::max(1, app_.screen.height());
  const int ww = window_->width(), wh = window_->height();
  box_ = Letterbox::Fit(w, h, ww, wh);
  // A picture of the window's size goes straight to the window; any other is drawn offscreen first.
  const bool offscreen = w != ww || h != wh;
  const unsigned target = offscreen ? picture_->Bind(w, h) : 0;
  if (!offscreen) glBindFramebuffer(GL_FRAMEBUFFER, 0);

  const std::vector<ui::CanvasDrawItem> canvas = ui::CollectCanvasDraw(app_);
  static const gui::DrawList kNoGui;
  const gui::GuiService* guiService = app_.GetService<gui::GuiService>();
  const gui::DrawList* guiList = guiService ? &guiService->lastRepaint() : &kNoGui;
  // The on-screen keyboard goes over everything the GUI drew.
  gui::DrawList withKeyboard;
  if (const auto* keyboard = app_.GetService<ui::ScreenKeyboard>(); keyboard && keyboard->visible()) {
    withKeyboard = *guiList;
    withKeyboard.insert(withKeyboard.end(), keyboard->drawList().begin(), keyboard->drawList().end());
    guiList = &withKeyboard;
  }
  painter_->Prepare(canvas, *guiList);

  scene_->Draw(app_, w, h, target);

  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  // ImGui draws into the picture, whatever the window's size.
  ImGui::GetIO().DisplaySize = ImVec2(static_cast<float>(w), static_cast<float>(h));
  ImGui::GetIO().DisplayFramebufferScale = ImVec2(1, 1);
  ImGui::NewFrame();
  painter_->Paint(*ImGui::GetBackgroundDrawList(), canvas, *guiList, static_cast<float>(w), static_cast<float>(h));
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());

  bool autoShot = !autoShotTaken_ && config_.screenshotAfter >= 0 && !config_.screenshotPath.empty() &&
                  app_.time.realtimeSinceStartup - startedAt_ >= config_.screenshotAfter;
  bool wantPicture = keepFrames_ || (autoShot && !config_.screenshotOfWindow);
  bool wantWindow = keepFrames_ || (autoShot && config_.screenshotOfWindow);
  for (const auto& s : shots_) (s.ofWindow ? wantWindow : wantPicture) = true;
  if (wantPicture) lastFrame_ = offscreen ? picture_->ReadPixels() : window_->ReadPixels();
  if (offscreen) picture_->Present(ww, wh, box_);
  if (wantWindow) lastWindowFrame_ = offscreen || !wantPicture ? window_->ReadPixels() : lastFrame_;
  auto write = [&](const std::string& path, bool ofWindow) {
    return ofWindow ? WritePng(path, ww, wh, lastWindowFrame_) : WritePng(path, w, h, lastFrame_);
  };
  if (autoShot) {
    autoShotTaken_ = true;
    if (write(config_.screenshotPath, config_.screenshotOfWindow))
      app_.log.Info("frontend: screenshot " + config_.screenshotPath);
    else
      app_.log.Error("frontend: could not write the screenshot " + config_.screenshotPath);
    if (config_.quitAfterScreenshot) app_.Quit();
  }
  auto shots = std::move(shots_);
  shots_.clear();
  for (auto& s : shots) {
    bool ok = write(s.path, s.ofWindow);
    if (s.done) s.done(ok);
  }
  window_->Swap();
  if (++framesDrawn_ % kPurgeEveryFrames == 0) textures_->Purge();
}

}  // namespace engine::frontend
