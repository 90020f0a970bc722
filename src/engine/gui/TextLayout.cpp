/*
 * Turns a string and its settings into positioned lines of coloured glyph runs, and keeps the
 * results in a process-wide cache. Lines looks a layout up by all the inputs that affect it and
 * calls Build on a miss. Build strips the tags, shapes the remaining text, breaks each paragraph
 * into lines, puts each line in visual order with FriBidi and finally aligns the block in its
 * rectangle. The measuring methods go through the same cache with neutral settings. The cache lock
 * is not held while building, so two threads may lay out the same text at once.
 */
#include "engine/gui/TextLayout.hpp"

#include <fribidi.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <unordered_map>

#include "engine/gui/FontFace.hpp"
#include "engine/gui/TextShaper.hpp"

namespace engine::gui {
namespace {

// Layouts kept per generation; when the current one fills up it becomes the previous one, whose
// entries come back on their next use. A steady frame's labels all sit in the current one.
constexpr size_t kCacheGeneration = 4096;

// Counts the layouts built, not the ones found in the cache. Relaxed order is enough because no
// other data is published through it.
std::atomic<uint64_t> gShaped{0};

// The font enters a layout only through this flag, which is why the cache key holds the flag and
// not the font.
bool Bold(const TextSettings& s) { return (s.font && s.font->bold) || Font::IsBold(s.fontStyle); }

int Size(const TextSettings& s) { return s.fontSize > 0 ? s.fontSize : kDefaultGuiFontSize; }

// Expects the digits without the leading '#'. Six digits leave alpha at 255: "ff8000" gives 255,
// 128, 0, 255. The output is written only on success, so a bad digit halfway leaves it untouched.
bool ParseHex(std::string_view h, Color& out) {
  if (h.size() != 6 && h.size() != 8) return false;
  unsigned v[4] = {0, 0, 0, 255};
  for (size_t k = 0; k < h.size() / 2; ++k) {
    unsigned x = 0;
    for (size_t j = 0; j < 2; ++j) {
      char ch = h[k * 2 + j];
      int d = ch >= '0' && ch <= '9'   ? ch - '0'
              : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
              : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                       : -1;
      if (d < 0) return false;
      x = x * 16 + static_cast<unsigned>(d);
    }
    v[k] = x;
  }
  out = Color::FromBytes(static_cast<uint8_t>(v[0]), static_cast<uint8_t>(v[1]), static_cast<uint8_t>(v[2]),
                         static_cast<uint8_t>(v[3]));
  return true;
}

// Names match exactly, in lower case. Note that "green" is half intensity here.
bool NamedColor(std::string_view n, Color& out) {
  struct E {
    const char* name;
    Color c;
  };
  static constexpr E table[] = {
      {"white", Color::white()},       {"black", Color::black()},         {"red", Color::red()},
      {"green", Color{0, 0.5f, 0, 1}}, {"blue", Color::blue()},           {"yellow", Color{1, 1, 0, 1}},
      {"cyan", Color::cyan()},         {"magenta", Color::magenta()},     {"grey", Color::gray()},
      {"gray", Color::gray()},         {"orange", Color{1, 0.647f, 0, 1}}};
  for (const E& e : table)
    if (n == e.name) {
      out = e.c;
      return true;
    }
  return false;
}

// The visible text and the colour of each of its bytes. A recognised tag ("<color=…>",
// "</color>", "<b>", "</b>", "<i>", "</i>", "<size=…>", "</size>") never shows; anything else is text.
void Spans(std::string_view text, const TextSettings& s, std::string& visible, std::vector<Color>& colors) {
  // The bottom entry is the text's own colour and is never popped, so back() stays valid even with
  // surplus closing tags.
  std::vector<Color> stack{s.color};
  for (size_t i = 0; i < text.size();) {
    if (s.richText && text[i] == '<') {
      size_t close = text.find('>', i);
      // A '<' with no '>' after it is plain text.
      if (close != std::string_view::npos) {
        std::string_view tag = text.substr(i + 1, close - i - 1);
        Color c;
        bool handled = true;
        if (tag.substr(0, 6) == "color=") {
          std::string_view v = tag.substr(6);
          if (!v.empty() && v.front() == '"' && v.back() == '"' && v.size() >= 2) v = v.substr(1, v.size() - 2);
          // The tag's alpha is scaled by the text's own, so fading the whole label fades its
          // coloured parts too: opaque red in a text of alpha 0.5 gets 0.5. Nested tags do not
          // multiply with each other. An unknown colour leaves the tag visible as text.
          if ((!v.empty() && v[0] == '#' && ParseHex(v.substr(1), c)) || NamedColor(v, c))
            stack.push_back(Color{c.r, c.g, c.b, c.a * s.color.a});
          else
            handled = false;
        } else if (tag == "/color") {
          if (stack.size() > 1) stack.pop_back();
        } else if (tag == "b" || tag == "/b" || tag == "i" || tag == "/i" || tag.substr(0, 5) == "size=" ||
                   tag == "/size") {
          // Weight, slant and size spans keep the text's own settings here; only their tags go.
        } else {
          handled = false;
        }
        if (handled) {
          i = close + 1;
          continue;
        }
      }
    }
    // One colour is pushed for each visible byte, so both outputs keep the same length and Build
    // can index colours by byte offset.
    visible += text[i];
    colors.push_back(stack.back());
    ++i;
  }
}

// A piece of a line: part of one shaped run in one colour and one (line) level.
struct Piece {
  uint32_t begin, end;  // code points
  const ShapedText::Run* run;
  int level;
  uint32_t visual;  // leftmost visual position of its characters on the line
};

// Advances are summed as integers and converted only at the end, so long lines gather no rounding
// drift.
float Px(int64_t units) { return static_cast<float>(units) / static_cast<float>(kUnitsPerPixel); }

// Runs without the cache lock and reads nothing from the settings that the key leaves out. A new
// setting that changes the result must also be added to KeyView, Key, Same and KeyHash, or texts
// that differ only in it would share one layout.
std::shared_ptr<TextBlock> Build(std::string_view text, const TextSettings& s, Vector2 size, Vector2 offset) {
  gShaped.fetch_add(1, std::memory_order_relaxed);
  auto block = std::make_shared<TextBlock>();
  block->text = text;
  std::vector<Color> colors;
  Spans(text, s, block->visible, colors);
  const std::string& vis = block->visible;
  const bool bold = Bold(s);
  const int px = Size(s);
  const float em = TextLayout::EmSize(px, bold);
  const auto& chain = FontFace::Chain(bold);
  const float lineH = TextLayout::LineHeight(px);
  // The distance from a line's top to its baseline, from the first face in the chain. Without any
  // face it is 80% of the line height, such as 16 for a line of 20.
  const float ascent = chain.empty() ? lineH * 0.8f
                                     : static_cast<float>(chain.front()->ascender()) * em /
                                           static_cast<float>(chain.front()->unitsPerEm());
  ShapedText t;
  ShapeText(vis, bold, em, t);
  // Goes from code point to its first byte to that byte's colour.
  auto colorOf = [&](uint32_t cp) { return cp < t.cps.size() ? colors[t.bytes[cp]] : s.color; };

  std::vector<TextLine>& lines = block->lines;
  std::vector<int8_t> levels;
  // FriBidi's map gives the logical character at each visual position; visualOf is its inverse.
  // Both count from the paragraph's start, while pieces and runs count from the start of the text,
  // hence the subtractions of para.begin below.
  std::vector<FriBidiStrIndex> map, visualOf;
  std::vector<Piece> pieces;
  // Only moves forward, which relies on paragraphs and runs both being in text order.
  size_t runIndex = 0;
  int64_t widest = 0;
  for (const auto& para : t.paragraphs) {
    // Line breaks: after blanks, where the next word would overrun the width (its own trailing
    // blank may hang over); a word wider than the rectangle stays whole on its own line.
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    uint32_t lineStart = para.begin;
    int64_t lineW = 0, total = 0;
    for (uint32_t w = para.begin; w < para.end;) {
      // A word runs up to and including the next space; the space is the only character after
      // which a line can break.
      uint32_t e = w;
      int64_t wordW = 0;
      while (e < para.end) {
        wordW += t.cpAdvance[e];
        if (t.cps[e++] == ' ') break;
      }
      int64_t trail = t.cps[e - 1] == ' ' ? t.cpAdvance[e - 1] : 0;
      // In a width of 100, a line of 60 takes a word of 45 whose blank is 5, as 60 + 45 - 5 just
      // fits. The test on lineStart stops a break before a line's first word, which would leave an
      // empty line. A width of zero or less means no wrapping.
      if (s.wordWrap && size.x > 0 && w > lineStart && Px(lineW + wordW - trail) > size.x) {
        ranges.emplace_back(lineStart, w);
        lineStart = w;
        lineW = 0;
      }
      lineW += wordW;
      // The paragraph's width as if never wrapped, trailing blanks included; MeasureWidth reads
      // the largest one.
      total += wordW;
      w = e;
    }
    // Added even when the paragraph is empty, so that an empty paragraph still takes up one line.
    ranges.emplace_back(lineStart, para.end);
    widest = std::max(widest, total);

    const uint32_t plen = para.end - para.begin;
    // A copy, because FriBidi writes the changed levels of trailing blanks back into it.
    levels.assign(t.levels.begin() + para.begin, t.levels.begin() + para.end);
    map.resize(plen);
    visualOf.resize(plen);
    for (uint32_t i = 0; i < plen; ++i) map[i] = static_cast<FriBidiStrIndex>(i);
    while (runIndex < t.runs.size() && t.runs[runIndex].end <= para.begin) ++runIndex;

    for (auto [l0, l1] : ranges) {
      TextLine line;
      if (l1 > l0) {
        // FriBidi resets the line's trailing blanks to the paragraph's level and reorders it.
        const FriBidiStrIndex off = static_cast<FriBidiStrIndex>(l0 - para.begin);
        // A zero return means failure; the line then falls back to logical order.
        if (!fribidi_reorder_line(0, reinterpret_cast<const FriBidiCharType*>(t.types.data() + para.begin),
                                  static_cast<FriBidiStrIndex>(l1 - l0), off,
                                  para.rightToLeft ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR,
                                  reinterpret_cast<FriBidiLevel*>(levels.data()), nullptr, map.data()))
          for (uint32_t i = l0 - para.begin; i < l1 - para.begin; ++i) map[i] = static_cast<FriBidiStrIndex>(i);
        // For three right-to-left letters the map is 2, 1, 0, so letter 2 gets visual position 0.
        for (uint32_t v = l0 - para.begin; v < l1 - para.begin; ++v)
          visualOf[static_cast<size_t>(map[v])] = static_cast<FriBidiStrIndex>(v);
        pieces.clear();
        size_t r = runIndex;
        for (uint32_t i = l0; i < l1;) {
          while (r < t.runs.size() && t.runs[r].end <= i) ++r;
          const ShapedText::Run* run = r < t.runs.size() ? &t.runs[r] : nullptr;
          uint32_t e = i + 1;
          // A piece grows while run, level and colour stay the same, so one colour and one
          // direction hold for all of it.
          const int lvl = levels[i - para.begin];
          while (e < l1 && (!run || e < run->end) && levels[e - para.begin] == lvl && colorOf(e) == colorOf(i)) ++e;
          uint32_t vis0 = static_cast<uint32_t>(visualOf[i - para.begin]);
          // In right-to-left text the first character is the rightmost one, so the whole piece
          // must be searched for its left edge.
          for (uint32_t k = i; k < e; ++k) vis0 = std::min(vis0, static_cast<uint32_t>(visualOf[k - para.begin]));
          pieces.push_back({i, e, run, lvl, vis0});
          i = e;
        }
        // From here on pieces go left to right, which lets a single pen position place them.
        std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.visual < b.visual; });

        int64_t trail = 0;
        // Trailing blanks do not count towards the line's width, so they cannot shift centred or
        // right-aligned text. Advances of 10, 10, 5 and 5, the last two blanks, give 20.
        for (uint32_t i = l1; i > l0 && t.cps[i - 1] == ' ';) trail += t.cpAdvance[--i];
        int64_t lineUnits = 0;
        for (uint32_t i = l0; i < l1; ++i) lineUnits += t.cpAdvance[i];
        line.width = Px(lineUnits - trail);
        // Trailing blanks sit at the paragraph's end side: for right-to-left text, the left.
        int64_t pen = para.rightToLeft ? -trail : 0;
        for (const Piece& p : pieces) {
          TextRun run;
          // Reads the byte offset at the piece's end, so t.bytes needs an entry past the last code
          // point.
          const uint32_t b0 = t.bytes[p.begin], b1 = t.bytes[p.end];
          run.text.assign(vis, b0, b1 - b0);
          run.color = colorOf(p.begin);
          run.face = p.run ? p.run->face : nullptr;
          run.emSize = em;
          // In bidirectional text odd embedding levels run right to left.
          run.rightToLeft = p.level % 2 != 0;
          run.x = Px(pen);
          int64_t start = pen;
          if (p.run)
            for (const auto& g : p.run->glyphs) {
              // A run may be split into several pieces, so each takes only the glyphs whose
              // cluster starts inside it. A glyph covering characters of two colours goes whole to
              // the piece holding its cluster.
              if (g.cluster < p.begin || g.cluster >= p.end) continue;
              // Positions are relative to the run's start, the vertical offset changes sign, and
              // the cluster becomes a byte offset into the run's own text.
              run.glyphs.push_back({g.index, Px(pen - start + g.dx), -Px(g.dy), t.bytes[g.cluster] - b0});
              pen += g.advance;
            }
          run.width = Px(pen - start);
          line.runs.push_back(std::move(run));
        }
      }
      lines.push_back(std::move(line));
    }
  }
  block->advance = Px(widest);

  if (s.truncate && lines.size() > 1) {
    // Keeps the whole lines that fit, with half a pixel of tolerance, and at least one. At a line
    // height of 16, a rectangle 40 high keeps two, since 48 exceeds 40.5.
    size_t keep = 1;
    while (keep < lines.size() && lineH * static_cast<float>(keep + 1) <= size.y + 0.5f) ++keep;
    lines.resize(keep);
  }

  // Placement: the block in the rectangle by the vertical alignment, each line by the horizontal one.
  float blockH = lineH * static_cast<float>(lines.size());
  float top = 0;
  switch (s.alignment) {
    case TextAnchor::MiddleLeft:
    case TextAnchor::MiddleCenter:
    case TextAnchor::MiddleRight:
      // Goes negative when the block is taller than the rectangle: 50 in 30 starts at -10 and
      // overflows equally above and below. Lower alignment overflows only at the top.
      top = (size.y - blockH) * 0.5f;
      break;
    case TextAnchor::LowerLeft:
    case TextAnchor::LowerCenter:
    case TextAnchor::LowerRight:
      top = size.y - blockH;
      break;
    default:
      break;
  }
  for (size_t li = 0; li < lines.size(); ++li) {
    TextLine& line = lines[li];
    float left = 0;
    switch (s.alignment) {
      case TextAnchor::UpperCenter:
      case TextAnchor::MiddleCenter:
      case TextAnchor::LowerCenter:
        left = (size.x - line.width) * 0.5f;
        break;
      case TextAnchor::UpperRight:
      case TextAnchor::MiddleRight:
      case TextAnchor::LowerRight:
        left = size.x - line.width;
        break;
      default:
        break;
    }
    // Run positions were relative to their line until now; this moves them into the rectangle.
    for (auto& r : line.runs) r.x += left + offset.x;
    line.y = top + lineH * static_cast<float>(li) + offset.y;
    line.height = lineH;
    line.ascent = ascent;
  }
  return block;
}

// ---- the cache ----

struct KeyView {
  std::string_view text;
  bool bold;
  int size;
  int alignment;
  bool wrap, rich, truncate;
  Color color;
  Vector2 box, offset;
};

// The owning form stored in the maps. Its fields follow KeyView's order, because view() and Lines
// fill both by position.
struct Key {
  std::string text;
  bool bold;
  int size;
  int alignment;
  bool wrap, rich, truncate;
  Color color;
  Vector2 box, offset;
  KeyView view() const { return {text, bold, size, alignment, wrap, rich, truncate, color, box, offset}; }
};

// Floats compare by their bits, as they hash: a NaN rectangle still finds its layout again.
bool SameBits(const float* a, const float* b, size_t n) { return std::memcmp(a, b, n * sizeof(float)) == 0; }

// Since bits are compared, 0 and -0 count as different and merely get separate entries.
bool Same(const KeyView& a, const KeyView& b) {
  const float fa[8] = {a.color.r, a.color.g, a.color.b, a.color.a, a.box.x, a.box.y, a.offset.x, a.offset.y};
  const float fb[8] = {b.color.r, b.color.g, b.color.b, b.color.a, b.box.x, b.box.y, b.offset.x, b.offset.y};
  return a.text == b.text && a.bold == b.bold && a.size == b.size && a.alignment == b.alignment && a.wrap == b.wrap &&
         a.rich == b.rich && a.truncate == b.truncate && SameBits(fa, fb, 8);
}

// The transparent tag here and in KeyEq lets find() take a KeyView directly. Key hashes through
// its view, so both forms of one key give the same hash, as the lookup requires.
struct KeyHash {
  using is_transparent = void;
  size_t operator()(const KeyView& k) const {
    size_t h = std::hash<std::string_view>{}(k.text);
    float f[8] = {k.color.r, k.color.g, k.color.b, k.color.a, k.box.x, k.box.y, k.offset.x, k.offset.y};
    for (float v : f) {
      uint32_t bits = 0;
      std::memcpy(&bits, &v, sizeof bits);
      h = h * 1000003u ^ bits;
    }
    // The packed fields may overlap; that costs at most a collision, which Same resolves.
    h = h * 1000003u ^ static_cast<size_t>(k.size * 64 + k.alignment * 8 + k.bold * 4 + k.wrap * 2 + k.rich) ^
        (static_cast<size_t>(k.truncate) << 20);
    return h;
  }
  size_t operator()(const Key& k) const { return (*this)(k.view()); }
};

struct KeyEq {
  using is_transparent = void;
  bool operator()(const Key& a, const Key& b) const { return Same(a.view(), b.view()); }
  bool operator()(const KeyView& a, const Key& b) const { return Same(a, b.view()); }
  bool operator()(const Key& a, const KeyView& b) const { return Same(a.view(), b); }
};

using Map = std::unordered_map<Key, std::shared_ptr<const TextBlock>, KeyHash, KeyEq>;

// Shared by every App of the process: a layout is a pure function of its key.
struct Cache {
  // Guards both maps. The blocks are const once stored, so they are read without it.
  std::mutex mutex;
  Map current, previous;
};

Cache& TheCache() {
  static Cache* cache = new Cache();  // never destroyed: handles may outlive static teardown
  return *cache;
}

}  // namespace

// Wraps ready-made lines in a block of their own, outside the cache; its other fields keep their
// defaults.
TextLines::TextLines(std::vector<TextLine> lines) {
  auto b = std::make_shared<TextBlock>();
  b->lines = std::move(lines);
  block_ = std::move(b);
}

const std::vector<TextLine>& TextLines::None() {
  static const std::vector<TextLine> none;
  return none;
}

uint64_t TextLayout::shapedCount() { return gShaped.load(std::memory_order_relaxed); }

// With 1000 units per em, an ascender of 900 and a descender of -300, font size 16 gives 16 * 1000
// / 1200, about 13.3. Without a face the font size itself is used.
float TextLayout::EmSize(int fontSize, bool bold) {
  // A font size is the height from the primary face's ascender to its descender.
  const auto& chain = FontFace::Chain(bold);
  float size = static_cast<float>(fontSize > 0 ? fontSize : kDefaultGuiFontSize);
  if (chain.empty()) return size;
  const FontFace& f = *chain.front();
  return size * static_cast<float>(f.unitsPerEm()) / static_cast<float>(f.ascender() - f.descender());
}

TextLines TextLayout::Lines(std::string_view text, const TextSettings& s, Vector2 size, Vector2 offset) {
  // Holds the resolved size, so an unset font size and the default given explicitly share one
  // entry.
  KeyView k{text,    Bold(s), Size(s), static_cast<int>(s.alignment), s.wordWrap, s.richText, s.truncate,
            s.color, size,    offset};
  Cache& c = TheCache();
  {
    std::lock_guard lock(c.mutex);
    auto it = c.current.find(k);
    if (it != c.current.end()) return TextLines(it->second);
    auto old = c.previous.find(k);
    if (old != c.previous.end()) {
      // Moves the map node itself, so neither key nor layout is copied. The block is taken out
      // before the node is handed over. The size limit is not checked here, only when a miss
      // inserts.
      auto node = c.previous.extract(old);
      auto block = node.mapped();
      c.current.insert(std::move(node));
      return TextLines(std::move(block));
    }
  }
  std::shared_ptr<const TextBlock> block = Build(text, s, size, offset);
  std::lock_guard lock(c.mutex);
  // Replaces the older generation as a whole: layouts not used since the last switch leave the
  // cache, while handles still holding one keep it alive.
  if (c.current.size() >= kCacheGeneration) {
    c.previous = std::move(c.current);
    // A moved-from map has no specified content, so it is replaced by a fresh one.
    c.current = Map();
  }
  // If another thread stored the same key meanwhile, its entry stays and this caller returns its
  // own equal block.
  c.current.emplace(
      Key{std::string(text), k.bold, k.size, k.alignment, k.wrap, k.rich, k.truncate, k.color, size, offset}, block);
  return TextLines(std::move(block));
}

// Returns the caller's own copy, so changing it does not touch the cached layout.
std::vector<TextLine> TextLayout::Layout(std::string_view text, const TextSettings& s, Vector2 size) {
  return Lines(text, s, size).lines();
}

size_t TextLayout::CodePoints(std::string_view utf8) {
  size_t n = 0;
  for (size_t i = 0; i < utf8.size();) {
    NextCodePoint(utf8, i);
    ++n;
  }
  return n;
}

// Uses default settings, so the default of richText decides whether tags are taken out.
std::string TextLayout::StripTags(std::string_view text) {
  TextSettings s;
  std::string out;
  std::vector<Color> colors;
  Spans(text, s, out, colors);
  return out;
}

float TextLayout::LineHeight(int fontSize) { return static_cast<float>(fontSize > 0 ? fontSize : kDefaultGuiFontSize); }

// Wrapping, truncation, alignment and colour do not affect this width, so they are set to fixed
// values and calls that differ only in them share one cache entry. Trailing blanks count, unlike
// in MeasureBlock.
float TextLayout::MeasureWidth(std::string_view text, const TextSettings& s) {
  TextSettings t = s;
  t.wordWrap = false;
  t.truncate = false;
  t.alignment = TextAnchor::UpperLeft;
  t.color = Color::white();
  TextLines lines = Lines(text, t, {0, 0});
  return lines.block() ? lines.block()->advance : 0;
}

// Wraps only if the settings allow it and wrapWidth is positive. The width is that of the widest
// line without its trailing blanks; the height is lines times line height, so three lines at size
// 16 give 48.
Vector2 TextLayout::MeasureBlock(std::string_view text, const TextSettings& s, float wrapWidth) {
  TextSettings t = s;
  t.wordWrap = wrapWidth > 0 && s.wordWrap;
  t.truncate = false;
  t.alignment = TextAnchor::UpperLeft;
  t.color = Color::white();
  TextLines lines = Lines(text, t, {wrapWidth > 0 ? wrapWidth : 0, 0});
  float w = 0;
  for (const auto& l : lines) w = std::max(w, l.width);
  return {w, LineHeight(Size(s)) * static_cast<float>(lines.size())};
}

}  // namespace engine::gui
