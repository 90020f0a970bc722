// What a GUI frame allocates: nothing when its controls and texts are unchanged (draw commands
// refer to cached layouts and pooled names instead of copying strings), and the texts of commands
// stay readable after the frame whatever string the call was given.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/App.hpp"
#include "engine/gui/GUI.hpp"
#include "engine/gui/GuiRecorder.hpp"
#include "engine/gui/GuiService.hpp"
#include "support/CountingNew.hpp"
#include "support/QuietConfig.hpp"

using namespace engine;
using namespace engine::gui;

namespace {

class Panel : public Component {
 public:
  std::vector<std::string> labels;
  std::string title = "Scoreboard of the current round";
  std::shared_ptr<const Texture2D> picture = Texture2D::Solid("red", 4, 4, Color::red());
  int frame = 0;
  void OnGUI() override {
    for (size_t i = 0; i < labels.size(); ++i)
      GUI::Label(Rect(10, 10 + 20 * static_cast<float>(i), 300, 20), labels[i]);
    GUI::Box(Rect(320, 10, 200, 40), "a literal that is longer than a short string");
    GUI::Button(Rect(320, 60, 200, 40), title);
    GUI::Toggle(Rect(320, 110, 200, 30), true, "<color=#FF0000>Team</color> chat only");
    GUI::DrawTexture(Rect(320, 150, 40, 40), picture);
    GUI::Window(
        3, Rect(540, 10, 240, 200),
        [&](int) {
          GUI::Label(Rect(10, 30, 200, 20), labels.front());
          GUI::Button(Rect(10, 60, 200, 30), "Close this window");
        },
        title);
    ++frame;
  }
};

TEST(GuiAllocations, AFrameOfUnchangedControlsAllocatesNothing) {
  App app(testing_support::QuietConfig(1, "gui-alloc"));
  App::Scope scope(app);
  auto rec = GuiRecorder::Install(app);
  app.screen.SetResolution(800, 480, false);
  auto& panel = app.CreateObject("panel").AddComponent<Panel>();
  for (int i = 0; i < 20; ++i) panel.labels.push_back("Player number " + std::to_string(i) + " — 12 kills");
  panel.labels.push_back("انضم بالاسم");
  for (int i = 0; i < 3; ++i) app.Step(0.016f);  // layouts cached, buffers grown
  const long long before = testing_support::gAllocations.load();
  {
    testing_support::TraceAllocations trace;
    for (int i = 0; i < 30; ++i) app.Step(0.016f);
  }
  EXPECT_EQ(testing_support::gAllocations.load() - before, 0);
  // And everything was drawn, every frame.
  EXPECT_EQ(rec->All(DrawKind::Label).size(), panel.labels.size() + 1);
  const DrawCommand* toggle = rec->Find(DrawKind::Toggle, "Team chat only");
  ASSERT_NE(toggle, nullptr);
  EXPECT_EQ(toggle->text(), "<color=#FF0000>Team</color> chat only");
  EXPECT_EQ(toggle->style.name, "toggle");
  ASSERT_NE(rec->Find(DrawKind::Window, "Scoreboard of the current round"), nullptr);
  EXPECT_EQ(panel.frame, 33 * 2);  // a layout and a repaint pass a frame
}

TEST(GuiAllocations, TextsGivenAsTemporariesOutliveTheirCall) {
  App app(testing_support::QuietConfig(1, "gui-temporary"));
  App::Scope scope(app);
  auto rec = GuiRecorder::Install(app);
  int score = 0;
  struct Draw : Component {
    std::function<void()> fn;
    void OnGUI() override { fn(); }
  };
  auto& d = app.CreateObject("d").AddComponent<Draw>();
  d.fn = [&] {
    // Strings that die at the end of each call; the recorder reads the commands after the frame.
    GUI::Label(Rect(0, 0, 300, 20), "Kills this round: " + std::to_string(score));
    std::string name = "a name built in the pass " + std::to_string(score);
    GUI::SetNextControlName(name);
    GUI::TextField(Rect(0, 30, 300, 20), std::string(40, 'x'));
  };
  for (score = 1; score <= 3; ++score) app.Step(0.016f);
  ASSERT_NE(rec->Find(DrawKind::Label, "Kills this round: 3"), nullptr);
  const DrawCommand* field = rec->Find(DrawKind::TextField);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->text(), std::string(40, 'x'));
  EXPECT_EQ(field->controlName, "a name built in the pass 3");
  // A content kept past the string it came from keeps its own copy when that was a temporary.
  GUIContent kept = std::string("a temporary text that is not a short string");
  std::string other(64, 'y');  // reuses the freed memory, were the content to point into it
  EXPECT_EQ(kept.text(), "a temporary text that is not a short string");
}

}  // namespace
