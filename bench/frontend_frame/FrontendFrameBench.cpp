// One whole frame of the desktop window (input, engine phases, GUI passes, 3D view, canvas and GUI
// drawing, swap) for a map of 200 boxes and 16 capsules, 60 canvas elements (30 images, 30 texts)
// and two GUI windows; and a frame of 200 cached GUI labels in the seven languages (shaped once,
// then drawn from the glyph atlas). Needs a display: run under Xvfb with LIBGL_ALWAYS_SOFTWARE=1.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/App.hpp"
#include "engine/Camera.hpp"
#include "engine/Light.hpp"
#include "engine/ShapeRenderer.hpp"
#include "engine/frontend/Frontend.hpp"
#include "engine/frontend/GlyphAtlas.hpp"
#include "engine/frontend/SceneView.hpp"
#include "engine/gui/GUI.hpp"
#include "engine/gui/GuiService.hpp"
#include "engine/gui/TextLayout.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"

namespace {

using namespace engine;
using gui::GUI;

// Times whole window frames for two scenes, each in a new App with a Frontend service. The first
// benchmark fills its App through Build with shapes, canvas elements and these two GUI windows;
// the second has only a component that draws labels. Both skip without a DISPLAY, run five untimed
// frames so that first-use work is done, and then time App::Step alone. Counters read afterwards
// show whether the frames really drew and whether text was shaped again.
class TwoWindows : public Component {
 public:
  void OnGUI() override {
    for (int w = 0; w < 2; ++w)
      GUI::Window(
          w + 1, {20.0f + 420.0f * static_cast<float>(w), 300, 400, 260},
          [this](int id) {
            // Six rows 36 apart: the last starts at y = 210 and its button ends at 238, inside the
            // window's height of 260.
            for (int i = 0; i < 6; ++i) {
              float y = 30 + 36 * static_cast<float>(i);
              GUI::Label({10, y, 120, 24}, "Row " + std::to_string(i));
              if (GUI::Button({140, y, 110, 28}, "Button " + std::to_string(i))) ++clicks;
              // Window ids are 1 and 2, so id - 1 picks the window's own slot in value. More
              // windows would need a larger array.
              value[id - 1] = GUI::HorizontalSlider({260, y + 8, 120, 16}, value[id - 1], 0, 1);
            }
          },
          "Window " + std::to_string(w + 1));
  }
  int clicks = 0;
  float value[2] = {0.3f, 0.7f};
};

// All objects are created between BeginBuild and EndBuild, with this app as the current one for
// the scope.
void Build(App& app) {
  App::Scope scope(app);
  app.BeginBuild();
  GameObject& sun = app.CreateObject("Sun");
  sun.transform().SetRotation(Quaternion::Euler(50, 30, 0));
  sun.AddComponent<Light>();
  GameObject& cam = app.CreateObject("Main Camera");
  cam.SetTag("MainCamera");
  cam.transform().SetPosition({0, 12, -30});
  cam.transform().SetRotation(Quaternion::Euler(20, 0, 0));
  cam.AddComponent<Camera>();
  for (int i = 0; i < 200; ++i) {
    GameObject& o = app.CreateObject("Box" + std::to_string(i));
    // Twenty boxes to a row and ten rows: box 45 is column 5, row 2, at x = -10 and z = 5.
    o.transform().SetPosition({static_cast<float>(i % 20) * 2.0f - 20, 0.5f, static_cast<float>(i / 20) * 2.5f});
    o.transform().SetRotation(Quaternion::Euler(0, static_cast<float>(i * 17 % 90), 0));
    auto& s = o.AddComponent<ShapeRenderer>();
    s.size = {1.2f, 1.0f + static_cast<float>(i % 3), 1.2f};
    s.color = Color(0.3f + 0.003f * static_cast<float>(i), 0.5f, 0.6f);
  }
  for (int i = 0; i < 16; ++i) {
    GameObject& o = app.CreateObject("Capsule" + std::to_string(i));
    // The row runs from x = -18 to 18 at z = -4, between the camera at z = -30 and the boxes,
    // which start at z = 0.
    o.transform().SetPosition({static_cast<float>(i) * 2.4f - 18, 1, -4});
    auto& s = o.AddComponent<ShapeRenderer>();
    s.shape = ShapeRenderer::Shape::Capsule;
    s.size = {0.8f, 2, 0.8f};
    s.color = Color(0.8f, 0.3f, 0.2f);
  }
  GameObject& canvas = app.CreateObject("Canvas");
  canvas.AddComponent<ui::Canvas>();
  for (int i = 0; i < 60; ++i) {
    GameObject& o = app.CreateObject("Element" + std::to_string(i));
    o.transform().SetParent(&canvas.transform(), false);
    auto& rt = ui::RectTransform::Of(o);
    rt.SetAnchors({0, 1}, {0, 1});
    rt.SetPivot({0, 1});
    rt.SetSizeDelta({140, 22});
    // Six columns and ten rows, measured from the parent's top left corner, hence the negative y:
    // element 13 is column 1, row 2, at (160, -62).
    rt.SetAnchoredPosition({10.0f + 150.0f * static_cast<float>(i % 6), -10.0f - 26.0f * static_cast<float>(i / 6)});
    if (i % 2 == 0) {
      o.AddComponent<ui::Image>().color = Color(0, 0, 0, 0.5f);
    } else {
      auto& t = o.AddComponent<ui::Text>();
      t.text = "Element <color=#ffcc00>" + std::to_string(i) + "</color>";
      // Texts have odd indices, so i % 4 is 1 or 3 and the sizes are 14 and 18. Two sizes keep
      // more than one set of glyphs in use.
      t.fontSize = 12 + i % 4 * 2;
    }
  }
  app.CreateObject("GUI").AddComponent<TwoWindows>();
  gui::GuiService::Install(app);
  app.EndBuild();
}

void BM_FrontendFrame(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no display: run under scripts/with-xvfb");
    return;
  }
  App app;
  frontend::FrontendConfig fc;
  fc.window.width = 1000;
  fc.window.height = 562;
  auto& fe = app.AddService<frontend::Frontend>(app, fc);
  Build(app);
  for (int i = 0; i < 5; ++i) app.Step(1.0f / 60.0f);  // fonts baked, textures uploaded
  for (auto _ : state) app.Step(1.0f / 60.0f);
  // Read after the loop, as a check that the view drew the boxes and capsules and not an empty
  // scene.
  state.counters["shapes"] = fe.sceneView().shapesDrawn();
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// Wall time is used so that waiting in the swap counts too; CPU time of this thread would leave it
// out and raise the fps figure.
BENCHMARK(BM_FrontendFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

class Labels : public Component {
 public:
  std::vector<std::string> texts;
  void OnGUI() override {
    // Rows are only 8 apart while labels are 24 high, so they overlap on purpose of space: the
    // last row, 66, starts at y = 538 and ends at 562, the window's height. All 200 stay inside
    // the window.
    for (size_t i = 0; i < texts.size(); ++i)
      GUI::Label({10.0f + 330.0f * static_cast<float>(i % 3), 10.0f + 8.0f * static_cast<float>(i / 3), 320, 24},
                 texts[i]);
  }
};

void BM_FrontendFrame200Labels(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no display: run under scripts/with-xvfb");
    return;
  }
  static const char* const kTexts[] = {"Join by Name",      "İsimle Katıl",    "Per Name beitreten", "Войти по имени",
                                       "Rejoindre par nom", "Gå med via namn", "انضم بالاسم",        "سجل Ali 25 نقطة"};
  App app;
  frontend::FrontendConfig fc;
  fc.window.width = 1000;
  fc.window.height = 562;
  auto& fe = app.AddService<frontend::Frontend>(app, fc);
  {
    App::Scope scope(app);
    auto& labels = app.CreateObject("Labels").AddComponent<Labels>();
    // The number makes each of the 200 strings different, so there are 200 layouts to keep and not
    // just eight.
    for (int i = 0; i < 200; ++i) labels.texts.push_back(std::string(kTexts[i % 8]) + " " + std::to_string(i));
    gui::GuiService::Install(app);
  }
  for (int i = 0; i < 5; ++i) app.Step(1.0f / 60.0f);
  // Taken after the warm-up frames, so the difference below counts only shaping done in timed
  // frames. It stays 0 as long as every label comes from the cache.
  uint64_t shaped = gui::TextLayout::shapedCount();
  for (auto _ : state) app.Step(1.0f / 60.0f);
  state.counters["shaped_in_steady_frames"] = static_cast<double>(gui::TextLayout::shapedCount() - shaped);
  state.counters["glyphs_in_atlas"] = static_cast<double>(fe.glyphs().glyphCount());
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FrontendFrame200Labels)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
