#include "engine/gui/TextShaper.hpp"

#include <fribidi.h>
#include <hb.h>

#include <algorithm>
#include <cmath>

#include "engine/gui/FontFace.hpp"

namespace engine::gui {

namespace {

// Characters that draw nothing of their own: no face needs a glyph for them to serve a run.
bool Ignorable(uint32_t cp) {
  return cp < 0x20 || cp == 0x00AD || (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x202A && cp <= 0x202E) ||
         (cp >= 0x2060 && cp <= 0x2069) || (cp >= 0xFE00 && cp <= 0xFE0F) || cp == 0xFEFF;
}

bool IsMark(hb_unicode_funcs_t* u, uint32_t cp) {
  hb_unicode_general_category_t c = hb_unicode_general_category(u, cp);
  return c == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK || c == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK ||
         c == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK;
}

// Scripts per code point, with common and inherited characters (blanks, digits, punctuation,
// marks) taking the script of the text around them so that they shape with it.
void ResolveScripts(hb_unicode_funcs_t* u, const uint32_t* cps, size_t n, std::vector<hb_script_t>& out) {
  out.resize(n);
  hb_script_t last = HB_SCRIPT_INVALID;
  for (size_t i = 0; i < n; ++i) {
    hb_script_t s = hb_unicode_script(u, cps[i]);
    bool neutral = s == HB_SCRIPT_COMMON || s == HB_SCRIPT_INHERITED || s == HB_SCRIPT_UNKNOWN;
    out[i] = neutral ? last : s;
    if (!neutral) last = s;
  }
  hb_script_t next = HB_SCRIPT_COMMON;
  for (size_t i = n; i-- > 0;) {
    if (out[i] == HB_SCRIPT_INVALID)
      out[i] = next;
    else
      next = out[i];
  }
}

void ShapeRun(const ShapedText& t, uint32_t paraBegin, uint32_t paraEnd, ShapedText::Run& run, hb_script_t script,
              float emSize, hb_buffer_t* buf) {
  hb_buffer_clear_contents(buf);
  // The whole paragraph is the context, so letters at a run's edge still take their joining forms.
  hb_buffer_add_codepoints(buf, t.cps.data() + paraBegin, static_cast<int>(paraEnd - paraBegin), run.begin - paraBegin,
                           static_cast<int>(run.end - run.begin));
  hb_buffer_set_direction(buf, run.level % 2 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  hb_buffer_set_script(buf, script);
  hb_buffer_guess_segment_properties(buf);
  hb_font_t* font = hb_font_create_sub_font(run.face->hbFont());
  int scale = static_cast<int>(std::lround(emSize * kUnitsPerPixel));
  hb_font_set_scale(font, scale, scale);
  hb_shape(font, buf, nullptr, 0);
  hb_font_destroy(font);
  unsigned n = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
  run.glyphs.resize(n);
  for (unsigned i = 0; i < n; ++i)
    run.glyphs[i] = {info[i].codepoint, info[i].cluster + paraBegin, pos[i].x_advance, pos[i].x_offset,
                     pos[i].y_offset};
}

}  // namespace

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
  // Surrogates and values past Unicode are not characters.
  return (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF ? 0xFFFD : cp;
}

void ShapeText(std::string_view visible, bool bold, float emSize, ShapedText& t) {
  t = ShapedText{};
  for (size_t i = 0; i < visible.size();) {
    t.bytes.push_back(static_cast<uint32_t>(i));
    uint32_t cp = NextCodePoint(visible, i);
    // A tab shows as a blank; other control characters (a '\r' of "\r\n" among them) show nothing,
    // where the fonts would draw their missing-glyph box.
    if (cp == '\t')
      cp = ' ';
    else if ((cp < 0x20 && cp != '\n') || cp == 0x7F)
      cp = 0x200B;
    t.cps.push_back(cp);
  }
  t.bytes.push_back(static_cast<uint32_t>(visible.size()));
  const size_t n = t.cps.size();
  t.types.assign(n, 0);
  t.levels.assign(n, 0);
  t.cpAdvance.assign(n, 0);
  const std::vector<const FontFace*>& chain = FontFace::Chain(bold);
  hb_unicode_funcs_t* u = hb_unicode_funcs_get_default();
  hb_buffer_t* buf = hb_buffer_create();
  std::vector<FriBidiBracketType> brackets;
  std::vector<hb_script_t> scripts;
  std::vector<const FontFace*> faceOf;

  uint32_t p0 = 0;
  while (p0 <= n) {
    uint32_t p1 = p0;
    while (p1 < n && t.cps[p1] != '\n') ++p1;
    const uint32_t len = p1 - p0;
    ShapedText::Paragraph para{p0, p1, false};
    if (len > 0) {
      const FriBidiChar* cps = reinterpret_cast<const FriBidiChar*>(t.cps.data() + p0);
      FriBidiCharType* types = reinterpret_cast<FriBidiCharType*>(t.types.data() + p0);
      fribidi_get_bidi_types(cps, static_cast<FriBidiStrIndex>(len), types);
      brackets.assign(len, 0);
      fribidi_get_bracket_types(cps, static_cast<FriBidiStrIndex>(len), types, brackets.data());
      FriBidiParType dir = FRIBIDI_PAR_ON;  // the first strong letter decides
      if (!fribidi_get_par_embedding_levels_ex(types, brackets.data(), static_cast<FriBidiStrIndex>(len), &dir,
                                               reinterpret_cast<FriBidiLevel*>(t.levels.data() + p0)))
        std::fill(t.levels.begin() + p0, t.levels.begin() + p1, 0);
      para.rightToLeft = FRIBIDI_IS_RTL(dir);
      ResolveScripts(u, t.cps.data() + p0, len, scripts);

      // Runs of one level and one script, each given the first face that has all its letters;
      // a run no face covers whole goes letter by letter (marks stay with their letter).
      uint32_t a = p0;
      while (a < p1) {
        uint32_t b = a + 1;
        while (b < p1 && t.levels[b] == t.levels[a] && scripts[b - p0] == scripts[a - p0]) ++b;
        const FontFace* whole = nullptr;
        for (const FontFace* f : chain) {
          bool all = true;
          for (uint32_t i = a; i < b && all; ++i) all = Ignorable(t.cps[i]) || f->Has(t.cps[i]);
          if (all) {
            whole = f;
            break;
          }
        }
        faceOf.assign(b - a, whole);
        if (!whole && !chain.empty()) {
          for (uint32_t i = a; i < b; ++i) {
            const FontFace* pick = i > a ? faceOf[i - 1 - a] : chain.front();
            if (!(i > a && (Ignorable(t.cps[i]) || IsMark(u, t.cps[i])))) {
              pick = chain.front();
              for (const FontFace* f : chain)
                if (f->Has(t.cps[i])) {
                  pick = f;
                  break;
                }
            }
            faceOf[i - a] = pick;
          }
        }
        for (uint32_t s = a; s < b;) {
          uint32_t e = s + 1;
          while (e < b && faceOf[e - a] == faceOf[s - a]) ++e;
          ShapedText::Run run{s, e, t.levels[s], faceOf[s - a], {}};
          if (run.face) ShapeRun(t, p0, p1, run, scripts[s - p0], emSize, buf);
          for (const auto& g : run.glyphs) t.cpAdvance[g.cluster] += g.advance;
          t.runs.push_back(std::move(run));
          s = e;
        }
        a = b;
      }
    }
    t.paragraphs.push_back(para);
    p0 = p1 + 1;
  }
  hb_buffer_destroy(buf);
}

}  // namespace engine::gui
