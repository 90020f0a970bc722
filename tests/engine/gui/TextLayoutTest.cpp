// Text measurement and layout with the DejaVu face: rich-text tags, wrapping, alignment.
#include <gtest/gtest.h>

#include "engine/gui/TextLayout.hpp"

using namespace engine;
using namespace engine::gui;

TEST(TextLayout, TagsColourTheirSpanAndNeverShow) {
  TextSettings s;
  s.fontSize = 14;
  s.color = Color::white();
  std::string text = "<color=#348BE1>COUNTER</color> <color=#FF000080>x</color><b>y</b>";
  EXPECT_EQ(TextLayout::StripTags(text), "COUNTER xy");
  auto lines = TextLayout::Layout(text, s, {500, 30});
  ASSERT_EQ(lines.size(), 1u);
  // A change of colour or style starts a new run, so the blank between the two colour spans stands
  // alone and the bold "y" is split from the "x" it touches.
  ASSERT_EQ(lines[0].runs.size(), 4u);
  EXPECT_EQ(lines[0].runs[0].text, "COUNTER");
  EXPECT_EQ(lines[0].runs[0].color, Color::FromBytes(0x34, 0x8B, 0xE1));
  EXPECT_EQ(lines[0].runs[1].text, " ");
  // Eight hex digits end in the alpha: the 80 of FF000080 is 0x80, or 128.
  EXPECT_EQ(lines[0].runs[2].color, Color::FromBytes(255, 0, 0, 128));
  EXPECT_EQ(lines[0].runs[3].text, "y");
  // After the closing tag the colour falls back to the one in the settings.
  EXPECT_EQ(lines[0].runs[3].color, Color::white());
  // Tags cost no width.
  EXPECT_FLOAT_EQ(TextLayout::MeasureWidth(text, s), TextLayout::MeasureWidth("COUNTER xy", s));
  // Markup that is not a known tag shows as typed.
  EXPECT_EQ(TextLayout::StripTags("a <size b> <color=nope>c"), "a <size b> <color=nope>c");
}

TEST(TextLayout, WidthsGrowWithSizeAndWrapAtWords) {
  TextSettings s;
  s.fontSize = 12;
  float w12 = TextLayout::MeasureWidth("Say:", s);
  s.fontSize = 24;
  float w24 = TextLayout::MeasureWidth("Say:", s);
  EXPECT_GT(w12, 10);
  EXPECT_NEAR(w24, 2 * w12, 0.01);
  s.fontStyle = FontStyle::Bold;
  EXPECT_GT(TextLayout::MeasureWidth("Say:", s), w24);
  // Back to the normal face, still at size 24, so that the width measured next is the one the
  // layout wraps by.
  s.fontStyle = FontStyle::Normal;
  s.wordWrap = true;
  float one = TextLayout::MeasureWidth("alpha beta", s);
  // One pixel more than "alpha beta" needs: those two words fit, "gamma" does not, and the blank
  // at the break does not open the second line.
  auto lines = TextLayout::Layout("alpha beta gamma", s, {one + 1, 100});
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].runs[0].text, "gamma");
  // Lines advance by the font size, so the second starts at 24.
  EXPECT_FLOAT_EQ(lines[1].y, 24);
  // The empty line between two newlines counts: "a", nothing, "b".
  EXPECT_EQ(TextLayout::Layout("a\n\nb", s, {100, 100}).size(), 3u);
}

TEST(TextLayout, AlignmentInsideTheRectangle) {
  TextSettings s;
  s.fontSize = 20;
  float w = TextLayout::MeasureWidth("00:00", s);
  struct Case {
    TextAnchor a;
    float x, y;
  };
  // The line is 20 high in a rectangle of 50, leaving 30 free: the middle anchor puts y at 15, the
  // lower ones at 30. Across, 100 - w is free in the same way.
  for (Case c : {Case{TextAnchor::UpperLeft, 0, 0}, Case{TextAnchor::UpperCenter, (100 - w) / 2, 0},
                 Case{TextAnchor::MiddleCenter, (100 - w) / 2, 15}, Case{TextAnchor::LowerRight, 100 - w, 30},
                 Case{TextAnchor::LowerLeft, 0, 30}}) {
    s.alignment = c.a;
    auto lines = TextLayout::Layout("00:00", s, {100, 50});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NEAR(lines[0].runs[0].x, c.x, 1e-3);
    EXPECT_NEAR(lines[0].y, c.y, 1e-3);
  }
}
