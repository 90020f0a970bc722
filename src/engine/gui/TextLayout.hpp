#pragma once
// The text pipeline that the canvas, the GUI and the window share: UTF-8 with rich-text colour
// tags and a style in, shaped glyph runs placed on lines out. HarfBuzz shapes (joining forms,
// ligatures, marks), FriBidi orders mixed right-to-left and left-to-right text, each run takes the
// first face of its weight's chain that has all its letters, lines wrap at blanks and align in
// their rectangle. The frontend only rasterises the glyphs where they are placed, so measured and
// drawn widths are one number. Results are cached per (text, style, rectangle): a label drawn
// again is neither shaped nor laid out again and costs no allocation.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.hpp"
#include "engine/gui/Font.hpp"

namespace engine::gui {

class FontFace;

// One glyph of a run: its index in the run's face, where its origin sits relative to the run's
// left edge and the line's baseline (pixels, y down), and the byte in the run's text it draws.
struct ShapedGlyph {
  uint32_t index = 0;
  float x = 0;
  float y = 0;
  uint32_t cluster = 0;
};

// A span of one colour, one face and one direction on one line. `x` is its left edge relative to
// the text rectangle's left edge, in pixels; its glyphs come in visual order (left to right).
struct TextRun {
  std::string text;  // UTF-8 in reading order, tags removed
  Color color;
  float x = 0;
  float width = 0;
  const FontFace* face = nullptr;  // null only when no font file could be read
  float emSize = 0;                // the face's em in pixels
  bool rightToLeft = false;
  std::vector<ShapedGlyph> glyphs;
};

// One laid-out line: `y` is the top of the line box relative to the rectangle's top edge (y down);
// the line is `height` tall (the font's line height at this size) with its baseline `ascent` below y.
// Its runs are in visual order.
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
  bool truncate = false;         // keep only the lines that fit the rectangle's height (the first always)
};

// A finished layout as the cache keeps it.
struct TextBlock {
  std::vector<TextLine> lines;
  std::string text;     // the text as given, tags included
  std::string visible;  // the text with its colour tags removed
  float advance = 0;    // the widest line's advance, trailing blanks included
};

// A shared, read-only handle on a cached layout that reads like the vector of its lines.
class TextLines {
 public:
  TextLines() = default;
  TextLines(std::vector<TextLine> lines);  // NOLINT: a plain list of lines converts
  explicit TextLines(std::shared_ptr<const TextBlock> block) : block_(std::move(block)) {}

  const std::vector<TextLine>& lines() const { return block_ ? block_->lines : None(); }
  operator const std::vector<TextLine>&() const { return lines(); }  // NOLINT
  size_t size() const { return lines().size(); }
  bool empty() const { return lines().empty(); }
  const TextLine& operator[](size_t i) const { return lines()[i]; }
  const TextLine& front() const { return lines().front(); }
  const TextLine& back() const { return lines().back(); }
  std::vector<TextLine>::const_iterator begin() const { return lines().begin(); }
  std::vector<TextLine>::const_iterator end() const { return lines().end(); }
  const TextBlock* block() const { return block_.get(); }

 private:
  static const std::vector<TextLine>& None();
  std::shared_ptr<const TextBlock> block_;
};

class TextLayout {
 public:
  // Width of `text` on one line (tags removed when rich) in pixels; lines split at '\n' give the
  // widest.
  static float MeasureWidth(std::string_view text, const TextSettings& s);
  // Size of the text block: width of the widest line, height of all lines; `wrapWidth` <= 0
  // means no wrapping.
  static Vector2 MeasureBlock(std::string_view text, const TextSettings& s, float wrapWidth = 0);
  // Height of one line at this size.
  static float LineHeight(int fontSize);
  // The lines of `text` placed in a rectangle of `size` (relative coordinates, y down), every
  // position moved by `offset`; from the cache.
  static TextLines Lines(std::string_view text, const TextSettings& s, Vector2 size, Vector2 offset = {});
  // The same as a plain copy.
  static std::vector<TextLine> Layout(std::string_view text, const TextSettings& s, Vector2 size);
  // The visible text: colour tags removed (other text, unknown tags included, stays).
  static std::string StripTags(std::string_view text);
  // Number of code points of a UTF-8 string.
  static size_t CodePoints(std::string_view utf8);
  // The em of the text's faces in pixels at this font size (a size is the line's height).
  static float EmSize(int fontSize, bool bold = false);

  // How many texts have been shaped in this process (the cache's misses).
  static uint64_t shapedCount();
};

}  // namespace engine::gui
