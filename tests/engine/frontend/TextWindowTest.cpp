// Text drawn by the real window under Xvfb: a label of each of the seven languages of the language
// file, shaped and ordered by the text pipeline and rasterised into the window's atlas. The
// Arabic word's ink is one joined stretch that reads from the right; drawn ink sits where the
// measured width says; GUI.backgroundColor tints what the window draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "Screenshot.hpp"
#include "engine/App.hpp"
#include "engine/frontend/Frontend.hpp"
#include "engine/gui/GUI.hpp"
#include "engine/gui/GuiRecorder.hpp"
#include "engine/gui/GuiService.hpp"
#include "engine/gui/TextLayout.hpp"

namespace fs = std::filesystem;
using namespace engine;
using namespace engine::gui;

namespace {

constexpr int kWidth = 1000, kHeight = 562;

struct Language {
  std::string name, online, join, enter;  // "Name", "button31", "button6", "button13"
};

std::vector<Language> ReadLanguages() {
  const char* src = std::getenv("VANTRELL_SOURCE_DIR");
  fs::path file = fs::path(src ? src : ".") / "assets" / "lang" / "languages.xml";
  pugi::xml_document doc;
  std::vector<Language> out;
  if (!doc.load_file(file.c_str())) return out;
  for (pugi::xml_node l : doc.child("languages").children("language"))
    out.push_back(
        {l.child_value("Name"), l.child_value("button31"), l.child_value("button6"), l.child_value("button13")});
  return out;
}

// The label scene: one row a language, its name, a short word right-aligned in a box, a phrase.
class LanguageRows : public Component {
 public:
  std::vector<Language> languages;
  Color boxColor = Color::white();
  void OnGUI() override {
    GUIStyle name, word, phrase, panel;
    for (GUIStyle* s : {&name, &word, &phrase}) {
      s->fontSize = 24;
      s->normal.textColor = Color::white();
      s->alignment = TextAnchor::MiddleLeft;
    }
    word.alignment = TextAnchor::MiddleRight;
    word.padding = {0, 10, 0, 0};
    name.fontStyle = FontStyle::Bold;
    panel.normal.background = Texture2D::Solid("panel", 1, 1, Color::black());
    for (size_t i = 0; i < languages.size(); ++i) {
      float y = 20 + 62.0f * static_cast<float>(i);
      GUI::Box(Rect(10, y - 4, 980, 52), "", panel);
      GUI::Label(Rect(20, y, 140, 44), languages[i].name, name);
      GUI::Label(Rect(170, y, 200, 44), languages[i].online, word);
      GUI::Label(Rect(390, y, 600, 44), languages[i].join + "  ·  " + languages[i].enter, phrase);
    }
    // A swatch under GUI.backgroundColor: white times red draws red.
    GUIStyle swatch;
    swatch.normal.background = Texture2D::Solid("swatch", 1, 1, Color::white());
    GUI::SetBackgroundColor(Color::red());
    GUI::Box(Rect(940, 480, 40, 40), "", swatch);
  }
};

struct Ink {
  int left = -1, right = -1;  // columns with ink
  std::vector<int> top;       // highest ink row per column (-1 none), from `x0`
  std::vector<bool> any;      // ink per column
};

// Pixels brighter than the black panel in a rectangle of the frame.
Ink InkIn(const std::vector<unsigned char>& rgba, int width, Rect r) {
  Ink ink;
  int x0 = static_cast<int>(r.x), x1 = static_cast<int>(r.xMax()), y0 = static_cast<int>(r.y),
      y1 = static_cast<int>(r.yMax());
  ink.top.assign(static_cast<size_t>(x1 - x0), -1);
  ink.any.assign(static_cast<size_t>(x1 - x0), false);
  for (int x = x0; x < x1; ++x)
    for (int y = y0; y < y1; ++y) {
      size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
      if (rgba[i] + rgba[i + 1] + rgba[i + 2] < 3 * 60) continue;
      size_t c = static_cast<size_t>(x - x0);
      if (!ink.any[c]) ink.top[c] = y;
      ink.any[c] = true;
      if (ink.left < 0) ink.left = x;
      ink.right = x;
    }
  return ink;
}

TEST(TextWindow, LabelsInEveryShippedLanguageShapedOrderedAndMeasuredAsDrawn) {
  auto languages = ReadLanguages();
  ASSERT_EQ(languages.size(), 7u);
  ASSERT_EQ(languages[6].name, "Arabic");
  App app;
  frontend::FrontendConfig fc;
  fc.window.width = kWidth;
  fc.window.height = kHeight;
  auto& fe = app.AddService<frontend::Frontend>(app, fc);
  auto rec = GuiRecorder::Install(app);
  {
    App::Scope scope(app);
    app.CreateObject("Languages").AddComponent<LanguageRows>().languages = languages;
  }
  for (int i = 0; i < 3; ++i) app.Step(1.0f / 60.0f);
  bool wrote = false;
  const fs::path shot = window_test::ShotDir() / "languages.png";
  fe.RequestScreenshot(shot.string(), [&](bool ok) { wrote = ok; });
  fe.SetKeepFrames(true);
  app.Step(1.0f / 60.0f);
  ASSERT_TRUE(wrote);
  const auto& frame = fe.lastFrame();
  ASSERT_EQ(frame.size(), static_cast<size_t>(kWidth) * kHeight * 4);

  // Every language's short word: drawn ink where the layout measured it, right-aligned.
  for (const Language& l : languages) {
    const DrawCommand* c = rec->Find(DrawKind::Label, l.online);
    ASSERT_NE(c, nullptr) << l.name;
    ASSERT_EQ(c->lines.size(), 1u);
    const TextLine& line = c->lines[0];
    float left = c->rect.x + line.runs.front().x, right = left + line.width;
    EXPECT_NEAR(right, c->rect.xMax() - 10, 0.01) << l.name;
    Ink ink = InkIn(frame, kWidth, c->rect);
    ASSERT_GE(ink.left, 0) << l.name;
    EXPECT_NEAR(static_cast<float>(ink.left), left, 2.5f) << l.name << " " << l.online;
    EXPECT_NEAR(static_cast<float>(ink.right) + 1, right, 2.5f) << l.name << " " << l.online;
  }

  // The Arabic word "متصل": its letters join, so its ink has no gap from end to end, and it
  // reads from the right: the tall lam that ends it stands at the left, the first letter at the right.
  const DrawCommand* ar = rec->Find(DrawKind::Label, languages[6].online);
  ASSERT_NE(ar, nullptr);
  ASSERT_EQ(languages[6].online, "متصل");
  Ink ink = InkIn(frame, kWidth, ar->rect);
  const int x0 = static_cast<int>(ar->rect.x);
  int gaps = 0;
  for (int x = ink.left; x <= ink.right; ++x) gaps += !ink.any[static_cast<size_t>(x - x0)];
  EXPECT_EQ(gaps, 0) << "the letters are not joined";
  // The tallest ink is the lam's stem: in the word's left third.
  int tallest = ink.left;
  for (int x = ink.left; x <= ink.right; ++x)
    if (ink.top[static_cast<size_t>(x - x0)] >= 0 &&
        ink.top[static_cast<size_t>(x - x0)] < ink.top[static_cast<size_t>(tallest - x0)])
      tallest = x;
  EXPECT_LT(tallest, ink.left + (ink.right - ink.left) / 3) << "the lam that ends the word is not at its left";

  // The red swatch: GUI.backgroundColor reached the window.
  size_t i = (static_cast<size_t>(500) * kWidth + 960) * 4;
  EXPECT_GT(frame[i], 240);
  EXPECT_LT(frame[i + 1], 15);
  EXPECT_LT(frame[i + 2], 15);

  // Steady frames draw the cached labels: nothing is shaped again.
  uint64_t shaped = TextLayout::shapedCount();
  app.Step(1.0f / 60.0f);
  app.Step(1.0f / 60.0f);
  EXPECT_EQ(TextLayout::shapedCount(), shaped);
}

}  // namespace
