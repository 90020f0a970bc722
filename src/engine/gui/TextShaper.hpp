#pragma once
// Shaping of one visible text (tags already removed): its code points, the bidi embedding levels
// FriBidi resolves per paragraph, and its runs (one level, one script, one face) shaped by
// HarfBuzz. Advances are whole 1/1024ths of a pixel, so sums of them are exact and a width
// measured in one piece equals the same width added up word by word.
#include <cstdint>
#include <string_view>
#include <vector>

namespace engine::gui {

class FontFace;

inline constexpr int kUnitsPerPixel = 1024;

struct ShapedText {
  struct Glyph {
    uint32_t index;    // glyph in the run's face
    uint32_t cluster;  // code point index (into cps) of the first character it draws
    int32_t advance, dx, dy;
  };
  struct Run {  // [begin, end) in code points, in reading order
    uint32_t begin, end;
    int level;  // odd: right to left
    const FontFace* face;
    std::vector<Glyph> glyphs;  // in visual order (left to right)
  };
  struct Paragraph {  // [begin, end) in code points, without its line end
    uint32_t begin, end;
    bool rightToLeft;
  };

  std::vector<uint32_t> cps;
  std::vector<uint32_t> bytes;     // byte offset of each code point in the text, and the text's size last
  std::vector<uint32_t> types;     // FriBidi character types
  std::vector<int8_t> levels;      // resolved embedding levels
  std::vector<int32_t> cpAdvance;  // advance of the glyphs whose cluster starts at each code point
  std::vector<Run> runs;           // every paragraph's runs, in reading order
  std::vector<Paragraph> paragraphs;
};

// Shapes `visible` with the regular or bold chain at an em of `emSize` pixels.
void ShapeText(std::string_view visible, bool bold, float emSize, ShapedText& out);

// Decodes the code point at `i` and advances `i`; malformed bytes read as U+FFFD.
uint32_t NextCodePoint(std::string_view text, size_t& i);

}  // namespace engine::gui
