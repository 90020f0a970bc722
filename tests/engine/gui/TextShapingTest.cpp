// The text pipeline on a table of strings: Arabic joins and ligates and reads right to left,
// digits and Latin names inside it keep their order, Cyrillic and Turkish letters have their own
// glyphs, letters DejaVu lacks come from the fallback face, measured widths are the widths the
// runs take, colour tags survive shaping, and a cached label is neither shaped nor allocated again.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "engine/gui/FontFace.hpp"
#include "engine/gui/TextLayout.hpp"
#include "support/AllocationCount.hpp"

using testing_support::gAllocations;

using namespace engine;
using namespace engine::gui;

namespace {

std::vector<uint32_t> CodePointsOf(const std::string& s) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
    uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += static_cast<size_t>(n);
  }
  return out;
}

TextSettings Settings(int size = 20) {
  TextSettings s;
  s.fontSize = size;
  return s;
}

// The single line of `text` laid out unwrapped in a wide rectangle.
TextLine OneLine(const std::string& text, const TextSettings& s = Settings()) {
  auto lines = TextLayout::Layout(text, s, {2000, 100});
  EXPECT_EQ(lines.size(), 1u) << text;
  return lines.empty() ? TextLine{} : lines[0];
}

const FontFace& Primary() { return *FontFace::Chain(false).front(); }

// Glyphs of a line in visual order with the code point each draws.
struct Drawn {
  uint32_t glyph;
  uint32_t cp;
  const FontFace* face;
  float x;
  bool rtl;
};
std::vector<Drawn> Glyphs(const TextLine& line) {
  std::vector<Drawn> out;
  for (const auto& r : line.runs)
    for (const auto& g : r.glyphs) {
      size_t i = g.cluster;
      std::string rest = r.text.substr(i);
      out.push_back({g.index, CodePointsOf(rest).front(), r.face, r.x + g.x, r.rightToLeft});
    }
  return out;
}

TEST(TextShaping, ArabicJoinsLigatesAndReadsRightToLeft) {
  ASSERT_GE(FontFace::Chain(false).size(), 2u) << "DejaVu Sans and Noto Sans Arabic UI (scripts/setup)";
  // Lam followed by alef is one glyph, the lam-alef ligature.
  TextLine la = OneLine("لا");
  auto g = Glyphs(la);
  ASSERT_EQ(g.size(), 1u);
  EXPECT_NE(g[0].glyph, Primary().GlyphOf(0x0644));
  EXPECT_NE(g[0].glyph, Primary().GlyphOf(0x0627));
  EXPECT_NE(g[0].glyph, 0u);
  EXPECT_TRUE(g[0].rtl);

  struct Case {
    std::string word;
    size_t glyphs;
  };
  // "Online" (every letter joins both ways), "player" (lam-alef inside), "close".
  for (const Case& c : {Case{"متصل", 4}, Case{"لاعب", 3}, Case{"مغلق", 4}}) {
    auto cps = CodePointsOf(c.word);
    auto gl = Glyphs(OneLine(c.word));
    ASSERT_EQ(gl.size(), c.glyphs) << c.word;
    // Visual order left to right is the reverse of reading order: the first letter is rightmost.
    EXPECT_EQ(gl.back().cp, cps.front()) << c.word;
    EXPECT_EQ(gl.front().cp, cps.back()) << c.word;
    for (size_t i = 0; i + 1 < gl.size(); ++i) EXPECT_LT(gl[i].x, gl[i + 1].x);
    // Joining forms, not the isolated letters the plain character map gives.
    for (const auto& d : gl) {
      EXPECT_NE(d.glyph, 0u);
      EXPECT_NE(d.glyph, Primary().GlyphOf(d.cp)) << c.word << " U+" << std::hex << d.cp;
    }
  }
}

TEST(TextShaping, DigitsAndLatinNamesInsideArabicKeepTheirOrder) {
  struct Case {
    std::string text;
    std::string firstWord, lastWord;  // Arabic, in reading order
    std::string ltr;                  // the left-to-right characters as shown, blanks left out
  };
  // "Ali scored 25 points" (the name and the number make one left-to-right stretch), "room 12 is
  // full", "Mode: TDM 2v2".
  for (const Case& c :
       {Case{"سجل Ali 25 نقطة", "سجل", "نقطة", "Ali25"}, Case{"الغرفة 12 ممتلئة", "الغرفة", "ممتلئة", "12"},
        Case{"الوضع TDM 2v2", "الوضع", "", "TDM2v2"}}) {
    TextLine line = OneLine(c.text);
    auto runX = [&](const std::string& text) {
      for (const auto& r : line.runs)
        if (r.text.find(text) != std::string::npos) return r.x;
      ADD_FAILURE() << "no run holds " << text;
      return 0.0f;
    };
    std::string ltr;
    float ltrLeft = 1e9f, ltrRight = -1e9f;
    for (const auto& d : Glyphs(line)) {
      if (d.rtl || d.cp == ' ') continue;
      ltr += static_cast<char>(d.cp);
      ltrLeft = std::min(ltrLeft, d.x);
      ltrRight = std::max(ltrRight, d.x);
    }
    EXPECT_EQ(ltr, c.ltr) << c.text;
    // The Arabic paragraph reads from the right: its first word rightmost, its last leftmost.
    EXPECT_GT(runX(c.firstWord), ltrRight) << c.text;
    if (!c.lastWord.empty()) {
      EXPECT_LT(runX(c.lastWord), ltrLeft) << c.text;
    }
  }
  // An English sentence with an Arabic word stays left to right around it.
  TextLine en = OneLine("Room متصل now");
  ASSERT_GE(en.runs.size(), 3u);
  EXPECT_FALSE(en.runs.front().rightToLeft);
  EXPECT_NE(en.runs.front().text.find("Room"), std::string::npos);
  EXPECT_NE(en.runs.back().text.find("now"), std::string::npos);
}

TEST(TextShaping, CyrillicAndTurkishLettersHaveTheirOwnGlyphs) {
  for (std::string text : {"Присоединиться", "ğşıİ Oyuncular", "Größe", "Fenêtre", "Återgå"}) {
    auto cps = CodePointsOf(text);
    auto gl = Glyphs(OneLine(text));
    ASSERT_EQ(gl.size(), cps.size()) << text;
    for (size_t i = 0; i < gl.size(); ++i) {
      EXPECT_EQ(gl[i].face, &Primary()) << text;
      EXPECT_NE(gl[i].glyph, 0u) << text << " U+" << std::hex << cps[i];
      EXPECT_EQ(gl[i].glyph, Primary().GlyphOf(cps[i])) << text;
      EXPECT_EQ(gl[i].cp, cps[i]);
    }
  }
  // Dotless ı and dotted İ are other letters than i and I.
  auto tr = Glyphs(OneLine("ıiİI"));
  ASSERT_EQ(tr.size(), 4u);
  EXPECT_NE(tr[0].glyph, tr[1].glyph);
  EXPECT_NE(tr[2].glyph, tr[3].glyph);
}

TEST(TextShaping, LettersTheFirstFaceLacksComeFromTheFallbackPerRun) {
  const auto& chain = FontFace::Chain(false);
  ASSERT_GE(chain.size(), 2u);
  ASSERT_FALSE(Primary().Has(0x0750));  // Arabic Supplement: not in DejaVu
  TextLine line = OneLine("Ali بݐب");
  ASSERT_EQ(line.runs.size(), 2u);
  const TextRun& arabic = line.runs[1].rightToLeft ? line.runs[1] : line.runs[0];
  const TextRun& latin = line.runs[1].rightToLeft ? line.runs[0] : line.runs[1];
  EXPECT_EQ(arabic.face, chain[1]);
  EXPECT_EQ(latin.face, chain[0]);
  for (const auto& g : arabic.glyphs) EXPECT_NE(g.index, 0u);
  EXPECT_EQ(arabic.glyphs.size(), 3u);
  // Bold text takes the bold faces.
  TextSettings bold = Settings();
  bold.fontStyle = FontStyle::Bold;
  TextLine b = OneLine("Ali بݐب", bold);
  for (const auto& r : b.runs) EXPECT_NE(r.face->path().find("Bold"), std::string::npos) << r.face->path();
}

TEST(TextShaping, MeasuredWidthIsTheWidthTheRunsTake) {
  for (std::string text : {"Join by Name", "انضم بالاسم", "Присоединиться по имени", "سجل Ali 25 نقطة",
                           "<color=#FF0000>Ace</color> killed <color=#00FF00>متصل</color>", "Fenêtre ğşıİ"}) {
    for (int size : {12, 14, 22, 35}) {
      TextSettings s = Settings(size);
      TextLine line = OneLine(text, s);
      float sum = 0;
      for (size_t i = 0; i < line.runs.size(); ++i) {
        sum += line.runs[i].width;
        if (i > 0) {
          EXPECT_NEAR(line.runs[i].x, line.runs[i - 1].x + line.runs[i - 1].width, 1e-3) << text;
        }
        for (const auto& g : line.runs[i].glyphs) EXPECT_LT(g.x, line.runs[i].width) << text;
      }
      EXPECT_FLOAT_EQ(TextLayout::MeasureWidth(text, s), line.width) << text;
      EXPECT_NEAR(sum, line.width, 1e-3) << text;
      // Right-aligned in a rectangle of exactly its measured width, it fills the rectangle without wrapping.
      s.alignment = TextAnchor::MiddleRight;
      s.wordWrap = true;
      auto fit = TextLayout::Layout(text, s, {line.width, 40});
      ASSERT_EQ(fit.size(), 1u) << text;
      EXPECT_NEAR(fit[0].runs.front().x, 0, 1e-3) << text;
      EXPECT_NEAR(fit[0].runs.back().x + fit[0].runs.back().width, line.width, 1e-3) << text;
    }
  }
}

TEST(TextShaping, ColourTagsSurviveShapingAndArabicWraps) {
  // A tag in the middle of a word splits the colour but not the joining.
  TextLine whole = OneLine("متصل");
  TextLine split = OneLine("<color=#FF0000>مت</color>صل");
  auto a = Glyphs(whole), b = Glyphs(split);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].glyph, b[i].glyph);
  ASSERT_EQ(split.runs.size(), 2u);
  // The red start of the word is on the right.
  EXPECT_EQ(split.runs[1].color, Color::red());
  EXPECT_EQ(split.runs[0].color, Color::white());
  EXPECT_EQ(split.runs[1].text, "مت");

  // Wrapping keeps reading order line by line: the first words on the first line.
  TextSettings s = Settings(20);
  s.wordWrap = true;
  const std::string text = "لم يتم العثور على غرف";
  float full = TextLayout::MeasureWidth(text, s);
  auto lines = TextLayout::Layout(text, s, {full * 0.6f, 200});
  ASSERT_GE(lines.size(), 2u);
  std::string first;
  for (const auto& r : lines[0].runs) first = r.text + first;
  EXPECT_NE(first.find("لم"), std::string::npos);
  EXPECT_EQ(first.find("غرف"), std::string::npos);
  for (const auto& l : lines) EXPECT_LE(l.width, full * 0.6f + 1e-3);
}

TEST(TextShaping, ACachedLabelIsNotShapedAgainAndAllocatesNothing) {
  TextSettings s = Settings(18);
  s.alignment = TextAnchor::MiddleCenter;
  const std::string label = "<color=#FFCC00>اللاعبون</color> Players: 12 / 16";
  TextLines first = TextLayout::Lines(label, s, {300, 30}, {4, 2});
  uint64_t shaped = TextLayout::shapedCount();
  long long before = gAllocations.load();
  float width = 0;
  for (int frame = 0; frame < 100; ++frame) {
    TextLines again = TextLayout::Lines(label, s, {300, 30}, {4, 2});
    width += again[0].width;
  }
  EXPECT_EQ(gAllocations.load() - before, 0);
  EXPECT_EQ(TextLayout::shapedCount(), shaped);
  EXPECT_FLOAT_EQ(width, 100 * first[0].width);
  // Another rectangle is another layout.
  TextLayout::Lines(label, s, {301, 30}, {4, 2});
  EXPECT_EQ(TextLayout::shapedCount(), shaped + 1);
}

}  // namespace

namespace {

// Names and chat lines come from other players: any bytes lay out without harm.
TEST(TextShaping, AnyBytesLayOutSafely) {
  TextSettings s = Settings(14);
  s.wordWrap = true;
  const std::vector<std::string> odd = {
      std::string("\xff\xfe\x80\xc3", 4),                       // malformed UTF-8
      std::string("a\0b", 3),                                   // NUL inside
      "\xed\xa0\x80",                                           // an encoded surrogate
      "\xf4\x90\x80\x80",                                       // past U+10FFFF
      "\u0651\u064e",                                           // marks with no letter
      "\u202e\u202b\u202a\u202d\u2067 abc \u202c\u2069",        // unbalanced bidi controls
      std::string(300, '\xd9'),                                 // cut sequences
      "😀 🇹🇷 \u4e2d\u6587",                                      // no face has these
      "<color=#FF0000><color=red></color></color></color><b>",  // tags out of balance
      "\t\r\n\r\n  \n",
  };
  std::string deep;
  for (int i = 0; i < 200; ++i) deep += "\u202b\u202a";  // deeper than the bidi algorithm's limit
  for (const auto& t : odd) {
    auto lines = TextLayout::Layout(t, s, {80, 200});
    EXPECT_FALSE(lines.empty());
    for (const auto& l : lines)
      for (const auto& r : l.runs) EXPECT_LE(r.glyphs.size(), r.text.size() + 1);
  }
  EXPECT_FALSE(TextLayout::Layout(deep + "متصل Ali", s, {80, 200}).empty());
  // Control characters draw no missing-glyph box: a "\r" takes no room, a tab is a blank.
  TextSettings one = Settings(14);
  EXPECT_FLOAT_EQ(TextLayout::MeasureWidth("ab\r", one), TextLayout::MeasureWidth("ab", one));
  EXPECT_FLOAT_EQ(TextLayout::MeasureWidth("a\tb", one), TextLayout::MeasureWidth("a b", one));
  for (const auto& r : OneLine("a\r\x01"
                               "b\tc")
                           .runs)
    for (const auto& g : r.glyphs) EXPECT_NE(g.index, 0u);
  // Random bytes biased to UTF-8 lead and continuation bytes, Arabic and blanks.
  uint32_t x = 12345;
  auto next = [&] {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
  };
  const unsigned char pool[] = {' ',  'a',  'Z',  '1',  '<',  '>',  '\n', 0xd8,
                                0xd9, 0xa7, 0x84, 0xe2, 0x80, 0xae, 0xff, 0xc3};
  for (int n = 0; n < 300; ++n) {
    std::string t;
    size_t len = next() % 64;
    for (size_t i = 0; i < len; ++i) t += static_cast<char>(pool[next() % sizeof pool]);
    float w = TextLayout::MeasureWidth(t, s);
    EXPECT_GE(w, 0) << n;
    for (const auto& l : TextLayout::Layout(t, s, {static_cast<float>(next() % 120), 100})) EXPECT_GE(l.width, 0) << n;
  }
}

}  // namespace
