#pragma once
// Text measurement and line layout with DejaVu Sans through stb_truetype: rich-text colour tags,
// word wrap, alignment inside a rectangle. The canvas and the GUI lay text out here and hand the
// finished lines to the frontend, which only draws the runs where they are placed.
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.hpp"
#include "engine/gui/Font.hpp"

namespace engine::gui {

// A span of one colour on one line. `x` is its left edge relative to the text rectangle's
// left edge, in pixels.
struct TextRun {
  std::string text;  // UTF-8, tags removed
  Color color;
  float x = 0;
  float width = 0;
};

// One laid-out line: `y` is the top of the line box relative to the rectangle's top edge (y down);
// the line is `height` tall (the font's line height at this size) with its baseline `ascent` below y.
struct TextLine {
  float y = 0;
  float height = 0;
  float ascent = 0;
  float width = 0;
  std::vector<TextRun> runs;
};

struct TextSettings {
  const Font* font = nullptr;  // null: Font::Default()
  int fontSize = kDefaultGuiFontSize;
  FontStyle fontStyle = FontStyle::Normal;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wordWrap = false;
  bool richText = true;
  Color color = Color::white();  // colour outside colour tags
};

class TextLayout {
 public:
  // Width of `text` on one line (tags removed when rich) in pixels.
  static float MeasureWidth(std::string_view text, const TextSettings& s);
  // Size of the text block: width of the widest line, height of all lines; `wrapWidth` <= 0
  // means no wrapping.
  static Vector2 MeasureBlock(std::string_view text, const TextSettings& s, float wrapWidth = 0);
  // Height of one line at this size.
  static float LineHeight(int fontSize);
  // The lines of `text` placed in a rectangle of `size` (relative coordinates, y down).
  static std::vector<TextLine> Layout(std::string_view text, const TextSettings& s, Vector2 size);
  // The visible text: colour tags removed (other text, unknown tags included, stays).
  static std::string StripTags(std::string_view text);
  // Number of code points of a UTF-8 string.
  static size_t CodePoints(std::string_view utf8);
};

}  // namespace engine::gui
