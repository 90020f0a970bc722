// The desktop window under Xvfb: the client's screenshot shows the map, the canvas and the GUI
// window where the canvas tree and the GUI recorder place them; SDL touches and keys reach the
// engine; the window follows the screen's resolution.
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stb/stb_image.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Screenshot.hpp"
#include "content/demo/DemoScene.hpp"
#include "content/demo/DemoWindow.hpp"
#include "engine/App.hpp"
#include "engine/Camera.hpp"
#include "engine/Light.hpp"
#include "engine/ShapeRenderer.hpp"
#include "engine/frontend/Frontend.hpp"
#include "engine/frontend/GlyphAtlas.hpp"
#include "engine/frontend/SceneView.hpp"
#include "engine/frontend/Screenshot.hpp"
#include "engine/gui/GuiRecorder.hpp"
#include "engine/gui/GuiService.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/CanvasDraw.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Outline.hpp"

extern char** environ;

namespace fs = std::filesystem;
using namespace engine;

using namespace window_test;

namespace {

constexpr int kWidth = 1000, kHeight = 562;

// Runs a program to its end (bounded); its exit code, or -1 on time-out.
int RunProgram(const std::vector<std::string>& args, std::chrono::seconds limit) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -2;
  auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (true) {
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// The flat-shaded colour the 3D view gives a face with normal `n` lit by the App's sun.
Color Lit(App& app, Color c, Vector3 n) {
  App::Scope scope(app);
  Light* sun = app.FindObjectOfType<Light>();
  Vector3 dir = sun ? sun->transform().forward() : Vector3(0.35f, -1, 0.45f).normalized();
  float diffuse = std::max(0.0f, -Vector3::Dot(n, dir)) * (sun ? sun->intensity : 1.0f);
  float k = 0.35f + 0.65f * diffuse;
  return {c.r * k, c.g * k, c.b * k, 1};
}

const gui::DrawCommand* FindCommand(const gui::DrawList& list, gui::DrawKind kind, const std::string& text = {}) {
  for (const auto& c : list)
    if (c.kind == kind && (text.empty() || c.visibleText() == text)) return &c;
  return nullptr;
}

// Frames of the App until `done` holds (a generous bound on frames, never a fixed sleep).
bool StepUntil(App& app, const std::function<bool()>& done, int maxFrames = 600) {
  for (int i = 0; i < maxFrames; ++i) {
    app.Step(1.0f / 60.0f);
    if (done()) return true;
  }
  return false;
}

void PushFinger(Uint32 type, float x, float y, int width, int height) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = 1;
  e.tfinger.fingerId = 11;
  e.tfinger.x = x / static_cast<float>(width);
  e.tfinger.y = y / static_cast<float>(height);
  e.tfinger.pressure = 1;
  SDL_PushEvent(&e);
}

}  // namespace

// The client program's screenshot against a headless copy of the same demo at the same size.
TEST(Window, DemoScreenshotShowsMapCanvasAndGuiWhereTreeAndRecorderSay) {
  const char* client = std::getenv("VANTRELL_CLIENT");
  ASSERT_NE(client, nullptr);
  const fs::path shot = ShotDir() / "demo.png";
  fs::remove(shot);
  const fs::path data = fs::temp_directory_path() / ("vantrell-window-" + std::to_string(getpid()));
  fs::create_directories(data);
  int rc = RunProgram({client, "--demo", "--screenshot-after", "1", shot.string(), "--width", std::to_string(kWidth),
                       "--height", std::to_string(kHeight), "--data-dir", data.string()},
                      std::chrono::seconds(180));
  fs::remove_all(data);
  ASSERT_EQ(rc, 0);
  Image img = LoadPng(shot.string());
  ASSERT_EQ(img.width, kWidth);
  ASSERT_EQ(img.height, kHeight);

  App app;
  app.screen.SetResolution(kWidth, kHeight, false);
  auto recorder = gui::GuiRecorder::Install(app);
  content::demo::BuildDemo(app);
  for (int i = 0; i < 3; ++i) app.Step(1.0f / 60.0f);
  App::Scope scope(app);

  // The map: the floor straight ahead, in its lit colour; the sky above in the camera's colour.
  Camera* cam = Camera::main();
  ASSERT_NE(cam, nullptr);
  GameObject* floor = app.Find("Floor");
  ASSERT_NE(floor, nullptr);
  Color floorColor = floor->GetComponent<ShapeRenderer>()->color;
  Vector3 onFloor = cam->WorldToScreenPoint({-26, 0, 1});  // between the lanes, before them
  Vector3 sky = cam->WorldToScreenPoint({-6, 30, 400});    // above the far boundary wall
  ASSERT_GT(onFloor.z, 0);
  int fx = static_cast<int>(onFloor.x), fy = kHeight - 1 - static_cast<int>(onFloor.y);
  int sx = static_cast<int>(sky.x), sy = kHeight - 1 - static_cast<int>(sky.y);
  ASSERT_TRUE(fx >= 0 && fx < kWidth && fy >= 0 && fy < kHeight);
  ASSERT_TRUE(sx >= 0 && sx < kWidth && sy >= 0 && sy < kHeight);
  EXPECT_LT(Distance(img.At(fx, fy), Lit(app, floorColor, Vector3::up())), 0.04f);
  EXPECT_LT(Distance(img.At(sx, sy), cam->backgroundColor), 0.02f);

  // The GUI window and its click button, where the recorder put them, in their skin's colours.
  const gui::DrawCommand* win = FindCommand(recorder->commands(), gui::DrawKind::Window);
  const gui::DrawCommand* button = recorder->Find(gui::DrawKind::Button, "Click");
  ASSERT_NE(win, nullptr);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(win->rect, content::demo::DemoWindow::WindowRect(kWidth));
  auto styleColor = [](const gui::DrawCommand& c) {
    Color base = c.style.background ? c.style.background->color : c.style.backgroundColor;
    return Color(base.r * c.tint.r, base.g * c.tint.g, base.b * c.tint.b, base.a * c.tint.a);
  };
  // Just inside the window's lower edge (below the scroll view) and just inside the button's left edge.
  Color winColor = styleColor(*win), buttonColor = styleColor(*button);
  int wx = static_cast<int>(win->rect.x) + 6, wy = static_cast<int>(win->rect.yMax()) - 5;
  int bx = static_cast<int>(button->rect.x) + 3, by = static_cast<int>(button->rect.center().y);
  // The window is nearly opaque: what shows is its colour, give or take the 3D view's share.
  EXPECT_LT(Distance(img.At(wx, wy), Color(winColor.r, winColor.g, winColor.b)), 1.02f - winColor.a + 0.03f);
  EXPECT_GT(Distance(img.At(static_cast<int>(win->rect.x) - 3, wy), winColor), 0.03f) << "window starts where recorded";
  if (buttonColor.a >= 0.99f) {
    EXPECT_LT(Distance(img.At(bx, by), buttonColor), 0.03f);
  }
  EXPECT_GT(Distance(img.At(bx, by), img.At(static_cast<int>(button->rect.x) - 3, by)), 0.02f) << "button edge";

  // The window's title shows inside the window's top strip, not above it.
  ASSERT_FALSE(win->lines.empty());
  ASSERT_FALSE(win->lines[0].runs.empty());
  const Color titleColor = win->lines[0].runs[0].color;
  int titleIn = 0, titleAbove = 0;
  for (int x = static_cast<int>(win->rect.x); x < static_cast<int>(win->rect.xMax()); ++x) {
    for (int y = 0; y < static_cast<int>(win->rect.y); ++y) titleAbove += Distance(img.At(x, y), titleColor) < 0.25f;
    for (int y = static_cast<int>(win->rect.y); y < static_cast<int>(win->rect.y) + 20; ++y)
      titleIn += Distance(img.At(x, y), titleColor) < 0.25f;
  }
  EXPECT_GT(titleIn, 20);
  EXPECT_EQ(titleAbove, 0);

  // The canvas title: its text colour shows inside its rectangle, never outside the panel.
  auto items = ui::CollectCanvasDraw(app);
  const ui::CanvasDrawItem* title = nullptr;
  const ui::CanvasDrawItem* panel = nullptr;
  for (const auto& it : items) {
    if (it.name == "Title") title = &it;
    if (it.name == "Panel") panel = &it;
  }
  ASSERT_NE(title, nullptr);
  ASSERT_NE(panel, nullptr);
  int inside = 0, outside = 0;
  const Rect pr = panel->rect;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth / 2; ++x) {
      if (Distance(img.At(x, y), title->color) > 0.08f) continue;
      float ex = static_cast<float>(x) + 0.5f, ey = static_cast<float>(kHeight - y) - 0.5f;  // engine pixel centre
      if (title->rect.Contains({ex, ey}))
        ++inside;
      else if (!pr.Contains({ex, ey}))
        ++outside;
    }
  EXPECT_GT(inside, 80);
  EXPECT_EQ(outside, 0);
  // The panel's own colour over the 3D view at its lower right corner, away from its texts.
  Color panelPixel = img.At(static_cast<int>(pr.xMax()) - 4, kHeight - 1 - static_cast<int>(pr.y) - 4);
  Color behind = img.At(static_cast<int>(pr.xMax()) + 4, kHeight - 1 - static_cast<int>(pr.y) - 4);
  EXPECT_LT(Distance(panelPixel, Over(panel->color, behind)), 0.04f);
}

// In-process: a synthetic SDL touch on the demo's click button clicks it; keys reach the engine;
// the screen's resolution sizes the picture, not the window.
TEST(Window, SyntheticTouchClicksGuiButtonAndResolutionSizesThePicture) {
  App app;
  frontend::FrontendConfig fc;
  fc.window.width = 800;
  fc.window.height = 480;
  auto& fe = app.AddService<frontend::Frontend>(app, fc);
  EXPECT_EQ(app.screen.width(), 800);
  EXPECT_EQ(app.screen.height(), 480);
  auto recorder = gui::GuiRecorder::Install(app);
  auto demo = content::demo::BuildDemo(app);
  ASSERT_NE(demo.window, nullptr);
  ASSERT_TRUE(StepUntil(app, [&] { return recorder->Find(gui::DrawKind::Button, "Click") != nullptr; }));
  EXPECT_GT(fe.sceneView().shapesDrawn(), 0);

  Rect b = recorder->Find(gui::DrawKind::Button, "Click")->rect;
  Vector2 c = b.center();
  bool wrote = false;
  fe.RequestScreenshot((ShotDir() / "touch-before.png").string(), [&](bool ok) { wrote = ok; });
  PushFinger(SDL_FINGERDOWN, c.x, c.y, 800, 480);
  app.Step(1.0f / 60.0f);
  EXPECT_TRUE(wrote);
  ASSERT_EQ(app.input.touchCount(), 1);
  EXPECT_EQ(app.input.GetTouch(0).fingerId, 0);                    // the first finger is touch 0
  EXPECT_NEAR(app.input.GetTouch(0).position.y, 480 - c.y, 1.0f);  // engine y runs up
  PushFinger(SDL_FINGERUP, c.x, c.y, 800, 480);
  ASSERT_TRUE(StepUntil(
      app, [&] { return demo.window->clicks == 1; }, 60));
  app.Step(1.0f / 60.0f);
  EXPECT_NE(recorder->Find(gui::DrawKind::Label, "Clicks: 1   rows: 0"), nullptr);
  fe.RequestScreenshot((ShotDir() / "touch-after.png").string());
  app.Step(1.0f / 60.0f);

  // Keys: an SDL key press is the engine's key held.
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_w;
  SDL_PushEvent(&key);
  app.Step(1.0f / 60.0f);
  EXPECT_TRUE(app.input.GetKey(KeyCode::W));
  key.type = SDL_KEYUP;
  SDL_PushEvent(&key);
  app.Step(1.0f / 60.0f);
  EXPECT_FALSE(app.input.GetKey(KeyCode::W));

  // The screen's resolution is the picture's: the window keeps the player's size and shows the
  // picture scaled into it (InputWindowTest looks at the bars).
  app.screen.SetResolution(900, 500, false);
  fe.SetKeepFrames(true);
  app.Step(1.0f / 60.0f);
  EXPECT_EQ(fe.window().width(), 800);
  EXPECT_EQ(fe.window().height(), 480);
  EXPECT_EQ(app.screen.width(), 900);
  EXPECT_EQ(app.screen.height(), 500);
  EXPECT_EQ(fe.lastFrame().size(), 900u * 500u * 4u);
  EXPECT_EQ(fe.lastWindowFrame().size(), 800u * 480u * 4u);
  // The GUI window moved with the screen's width.
  ASSERT_TRUE(StepUntil(
      app,
      [&] {
        auto* w = recorder->Find(gui::DrawKind::Window);
        return w && w->rect == content::demo::DemoWindow::WindowRect(900);
      },
      10));
}

// The glyphs of texts at every size are in the atlas for the first frame that shows them.
TEST(Window, GlyphsOfEverySizeAreInTheAtlasForTheFrameThatUsesThem) {
  App app;
  frontend::FrontendConfig fc;
  fc.window.width = 320;
  fc.window.height = 200;
  fc.window.hidden = true;
  auto& fe = app.AddService<frontend::Frontend>(app, fc);
  size_t before = fe.fontCount();
  content::demo::BuildDemo(app);  // sizes 28, 14 on the canvas, the GUI skin's sizes
  app.Step(1.0f / 60.0f);
  EXPECT_GE(fe.fontCount(), before + 2);
  size_t glyphs = fe.glyphs().glyphCount();
  EXPECT_GT(glyphs, 20u);
  app.Step(1.0f / 60.0f);
  EXPECT_EQ(fe.glyphs().glyphCount(), glyphs);  // a steady frame adds none
}

// A half-transparent image's outline shows at half its colour's strength, not less.
TEST(Window, OutlineOfAFadedImageTakesItsAlphaOnce) {
  App app;
  frontend::FrontendConfig fc;
  fc.window.width = 320;
  fc.window.height = 200;
  fc.window.hidden = true;
  auto& fe = app.AddService<frontend::Frontend>(app, fc);
  App::Scope scope(app);
  GameObject& canvas = app.CreateObject("Canvas");
  canvas.AddComponent<ui::Canvas>();
  canvas.AddComponent<ui::CanvasScaler>();
  GameObject& o = app.CreateObject("Faded");
  o.transform().SetParent(&canvas.transform());
  auto& img = o.AddComponent<ui::Image>();
  img.color = Color(1, 1, 1, 0.5f);
  auto& rt = ui::RectTransform::Of(o);
  rt.SetSizeDelta({40, 40});
  rt.SetAnchors({0, 0}, {0, 0});
  rt.SetPivot({0, 0});
  o.transform().SetPosition({100, 100, 0});
  auto& ol = o.AddComponent<ui::Outline>();
  ol.effectColor = Color(1, 0, 0, 1);
  ol.effectDistance = {10, -10};
  fe.SetKeepFrames(true);
  app.Step(1.0f / 60.0f);
  ASSERT_EQ(fe.lastFrame().size(), 320u * 200u * 4u);
  Image frame{320, 200, fe.lastFrame()};
  // (145, 145) in engine pixels: only the copy moved by (+10, +10) covers it.
  Color under = frame.At(300, 10);
  Color seen = frame.At(145, 200 - 1 - 145);
  EXPECT_LT(Distance(seen, Over(Color(1, 0, 0, 0.5f), under)), 0.03f);
}
