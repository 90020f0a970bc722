#include "engine/gui/TextLayout.hpp"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>

// stb_truetype's code comes from the shared libstb, the same copy the window's font atlas uses.
#include <stb/stb_truetype.h>

namespace engine::gui {
namespace {

// One loaded face. The file bytes and tables never change after loading, so one copy serves every
// App of the process.
struct Face {
  std::vector<unsigned char> data;
  stbtt_fontinfo info{};
  bool ok = false;
  int ascent = 0, descent = 0, lineGap = 0;
  float advanceCache[128] = {};  // unscaled advances of ASCII, -1 when not cached
};

Face LoadFace(const char* path) {
  Face f;
  std::ifstream in(path, std::ios::binary);
  f.data.assign(std::istreambuf_iterator<char>(in), {});
  if (!f.data.empty() && stbtt_InitFont(&f.info, f.data.data(), stbtt_GetFontOffsetForIndex(f.data.data(), 0))) {
    f.ok = true;
    stbtt_GetFontVMetrics(&f.info, &f.ascent, &f.descent, &f.lineGap);
    for (int i = 0; i < 128; ++i) {
      int adv = 0, lsb = 0;
      stbtt_GetCodepointHMetrics(&f.info, i, &adv, &lsb);
      f.advanceCache[i] = static_cast<float>(adv);
    }
  }
  return f;
}

const Face& FaceFor(bool bold) {
  static std::once_flag once;
  static Face regular, boldFace;
  std::call_once(once, [] {
    regular = LoadFace(Font::kRegularPath);
    boldFace = LoadFace(Font::kBoldPath);
  });
  return bold && boldFace.ok ? boldFace : regular;
}

bool Bold(const TextSettings& s) { return (s.font && s.font->bold) || Font::IsBold(s.fontStyle); }

int Size(const TextSettings& s) { return s.fontSize > 0 ? s.fontSize : kDefaultGuiFontSize; }

// Decodes one code point at `i` and advances it; malformed bytes read as U+FFFD.
uint32_t NextCodePoint(std::string_view t, size_t& i) {
  unsigned char c = static_cast<unsigned char>(t[i]);
  int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
  if (extra < 0 || i + static_cast<size_t>(extra) >= t.size()) {
    ++i;
    return extra == 0 ? c : 0xFFFD;
  }
  uint32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
  for (int k = 1; k <= extra; ++k) {
    unsigned char cc = static_cast<unsigned char>(t[i + static_cast<size_t>(k)]);
    if ((cc & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (cc & 0x3F);
  }
  i += static_cast<size_t>(extra) + 1;
  return cp;
}

float RawWidth(std::string_view text, const Face& f, float scale) {
  if (!f.ok) return static_cast<float>(text.size()) * scale * 1000.0f * 0.5f;
  float w = 0;
  for (size_t i = 0; i < text.size();) {
    uint32_t cp = NextCodePoint(text, i);
    if (cp < 128) {
      w += f.advanceCache[cp];
    } else {
      int adv = 0, lsb = 0;
      stbtt_GetCodepointHMetrics(&f.info, static_cast<int>(cp), &adv, &lsb);
      w += static_cast<float>(adv);
    }
  }
  return w * scale;
}

float ScaleFor(const Face& f, int size) {
  return f.ok ? stbtt_ScaleForPixelHeight(&f.info, static_cast<float>(size)) : static_cast<float>(size) / 1000.0f;
}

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

// A span of text in one colour, before line breaking.
struct Span {
  std::string text;
  Color color;
};

// Splits rich text into coloured spans. A recognised tag ("<color=…>", "</color>", "<b>", "</b>",
// "<i>", "</i>", "<size=…>", "</size>") never shows; anything else is text.
std::vector<Span> Spans(std::string_view text, const TextSettings& s) {
  std::vector<Span> out;
  std::vector<Color> stack{s.color};
  std::string cur;
  auto flush = [&] {
    if (!cur.empty()) out.push_back({std::move(cur), stack.back()});
    cur.clear();
  };
  for (size_t i = 0; i < text.size();) {
    if (s.richText && text[i] == '<') {
      size_t close = text.find('>', i);
      if (close != std::string_view::npos) {
        std::string_view tag = text.substr(i + 1, close - i - 1);
        Color c;
        bool handled = true;
        if (tag.substr(0, 6) == "color=") {
          std::string_view v = tag.substr(6);
          if (!v.empty() && v.front() == '"' && v.back() == '"' && v.size() >= 2) v = v.substr(1, v.size() - 2);
          if ((!v.empty() && v[0] == '#' && ParseHex(v.substr(1), c)) || NamedColor(v, c)) {
            flush();
            stack.push_back(Color{c.r, c.g, c.b, c.a * s.color.a});
          } else {
            handled = false;
          }
        } else if (tag == "/color") {
          flush();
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
    cur += text[i];
    ++i;
  }
  flush();
  return out;
}

struct Word {  // a piece between break opportunities, with its spans
  std::vector<Span> parts;
  float width = 0;
  bool newlineAfter = false;
};

}  // namespace

size_t TextLayout::CodePoints(std::string_view utf8) {
  size_t n = 0;
  for (size_t i = 0; i < utf8.size();) {
    NextCodePoint(utf8, i);
    ++n;
  }
  return n;
}

std::string TextLayout::StripTags(std::string_view text) {
  TextSettings s;
  std::string out;
  for (auto& sp : Spans(text, s)) out += sp.text;
  return out;
}

float TextLayout::LineHeight(int fontSize) { return static_cast<float>(fontSize > 0 ? fontSize : kDefaultGuiFontSize); }

float TextLayout::MeasureWidth(std::string_view text, const TextSettings& s) {
  const Face& f = FaceFor(Bold(s));
  float scale = ScaleFor(f, Size(s));
  float w = 0, best = 0;
  for (auto& sp : Spans(text, s)) {
    size_t start = 0;
    for (;;) {
      size_t nl = sp.text.find('\n', start);
      w += RawWidth(std::string_view(sp.text).substr(start, nl == std::string::npos ? std::string::npos : nl - start),
                    f, scale);
      if (nl == std::string::npos) break;
      best = std::max(best, w);
      w = 0;
      start = nl + 1;
    }
  }
  return std::max(best, w);
}

std::vector<TextLine> TextLayout::Layout(std::string_view text, const TextSettings& s, Vector2 size) {
  const Face& f = FaceFor(Bold(s));
  int px = Size(s);
  float scale = ScaleFor(f, px);
  float lineH = LineHeight(px);
  float ascent = f.ok ? static_cast<float>(f.ascent) * scale : lineH * 0.8f;

  // Break the spans into words (text up to and including a blank) and hard line ends.
  std::vector<Word> words(1);
  for (auto& sp : Spans(text, s)) {
    std::string piece;
    auto push = [&](bool newline) {
      if (!piece.empty()) {
        words.back().parts.push_back({piece, sp.color});
        words.back().width += RawWidth(piece, f, scale);
      }
      piece.clear();
      if (newline) words.back().newlineAfter = true;
      words.emplace_back();
    };
    for (char ch : sp.text) {
      if (ch == '\n') {
        push(true);
        continue;
      }
      piece += ch;
      if (ch == ' ') push(false);
    }
    if (!piece.empty()) {
      words.back().parts.push_back({piece, sp.color});
      words.back().width += RawWidth(piece, f, scale);
    }
  }

  std::vector<TextLine> lines(1);
  auto addParts = [&](TextLine& line, const Word& w) {
    for (auto& p : w.parts) {
      if (!line.runs.empty() && line.runs.back().color == p.color) {
        line.runs.back().text += p.text;
      } else {
        line.runs.push_back({p.text, p.color, 0, 0});
      }
    }
    line.width += w.width;
  };
  for (const Word& w : words) {
    TextLine& line = lines.back();
    // A word that would overrun the width starts a new line; its own trailing blank may hang over.
    float trail = !w.parts.empty() && w.parts.back().text.ends_with(' ') ? RawWidth(" ", f, scale) : 0;
    if (s.wordWrap && size.x > 0 && !line.runs.empty() && line.width + w.width - trail > size.x) lines.emplace_back();
    addParts(lines.back(), w);
    if (w.newlineAfter) lines.emplace_back();
  }

  // Run widths, trailing blanks of wrapped lines, then placement.
  float blockH = lineH * static_cast<float>(lines.size());
  float top = 0;
  switch (s.alignment) {
    case TextAnchor::MiddleLeft:
    case TextAnchor::MiddleCenter:
    case TextAnchor::MiddleRight:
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
    while (!line.runs.empty() && line.runs.back().text.empty()) line.runs.pop_back();
    float width = 0;
    for (auto& r : line.runs) {
      r.width = RawWidth(r.text, f, scale);
      width += r.width;
    }
    if (!line.runs.empty() && line.runs.back().text.ends_with(' ')) width -= RawWidth(" ", f, scale);
    line.width = width;
    float left = 0;
    switch (s.alignment) {
      case TextAnchor::UpperCenter:
      case TextAnchor::MiddleCenter:
      case TextAnchor::LowerCenter:
        left = (size.x - width) * 0.5f;
        break;
      case TextAnchor::UpperRight:
      case TextAnchor::MiddleRight:
      case TextAnchor::LowerRight:
        left = size.x - width;
        break;
      default:
        break;
    }
    float x = left;
    for (auto& r : line.runs) {
      r.x = x;
      x += r.width;
    }
    line.y = top + lineH * static_cast<float>(li);
    line.height = lineH;
    line.ascent = ascent;
  }
  return lines;
}

Vector2 TextLayout::MeasureBlock(std::string_view text, const TextSettings& s, float wrapWidth) {
  TextSettings t = s;
  t.wordWrap = wrapWidth > 0 && s.wordWrap;
  t.alignment = TextAnchor::UpperLeft;
  auto lines = Layout(text, t, {wrapWidth > 0 ? wrapWidth : 0, 0});
  float w = 0;
  for (auto& l : lines) w = std::max(w, l.width);
  return {w, LineHeight(Size(s)) * static_cast<float>(lines.size())};
}

}  // namespace engine::gui
