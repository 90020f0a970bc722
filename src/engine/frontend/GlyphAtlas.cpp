/*
 * Rasterises glyphs with FreeType into one coverage bitmap and mirrors that bitmap in a GL
 * texture. Ensure walks a text run, works out each glyph's key (face, glyph, size, subpixel phase)
 * and has Rasterise draw the ones not yet known, with Reserve finding room for them. Find then
 * only looks up what Ensure stored. Pixel changes stay on the CPU side until Upload, which has to
 * run with the GL context current before the new glyphs are drawn.
 */
#include "engine/frontend/GlyphAtlas.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <cstring>
#include <set>

#include "engine/frontend/Gl.hpp"
#include "engine/gui/FontFace.hpp"

namespace engine::frontend {

// FreeType's library and one face per font file, made from the bytes the text pipeline holds.
struct GlyphAtlas::Faces {
  FT_Library library = nullptr;
  std::unordered_map<const gui::FontFace*, FT_Face> faces;
  // Faces belong to the library, so they are released before it.
  ~Faces() {
    for (auto& [k, f] : faces)
      if (f) FT_Done_Face(f);
    if (library) FT_Done_FreeType(library);
  }
  // A failed load is stored as null too, so a bad font is tried only once. FreeType reads from the
  // given bytes without copying them, so the FontFace must outlive this face.
  FT_Face Get(const gui::FontFace* face) {
    auto it = faces.find(face);
    if (it != faces.end()) return it->second;
    FT_Face f = nullptr;
    if (library &&
        FT_New_Memory_Face(library, face->bytes().data(), static_cast<FT_Long>(face->bytes().size()), 0, &f) != 0)
      f = nullptr;
    faces[face] = f;
    return f;
  }
};

GlyphAtlas::GlyphAtlas() : faces_(std::make_unique<Faces>()) {
  // With a null library Get yields no face, and Ensure then records each glyph as having nothing
  // to draw.
  if (FT_Init_FreeType(&faces_->library) != 0) faces_->library = nullptr;
  pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0);
}

GlyphAtlas::~GlyphAtlas() {
  if (texture_) glDeleteTextures(1, &texture_);
}

// Splits a pen position into a whole pixel and a step within it. Flooring keeps the fraction
// positive left of zero: -0.25 becomes pixel -1 with 0.75 left over. For a tiny negative x the
// float difference can round to 1, which the upper clamp catches.
void GlyphAtlas::Place(float x, int& pixel, int& phase) {
  float f = std::floor(x);
  pixel = static_cast<int>(f);
  phase = static_cast<int>((x - f) * kPhases);
  if (phase >= kPhases) phase = kPhases - 1;
  if (phase < 0) phase = 0;
}

size_t GlyphAtlas::sizeCount() const {
  std::set<std::pair<const gui::FontFace*, int>> sizes;
  for (const auto& [k, e] : entries_) sizes.insert({k.face, k.size64});
  return sizes.size();
}

const GlyphAtlas::Entry* GlyphAtlas::Find(const gui::FontFace* face, uint32_t glyph, float emSize, int phase) const {
  auto it = entries_.find(Key{face, glyph, static_cast<int>(std::lround(emSize * 64)), phase});
  return it == entries_.end() ? nullptr : &it->second;
}

// The phase depends on originX, so the run has to be ensured at the same horizontal origin it is
// drawn at.
void GlyphAtlas::Ensure(const gui::TextRun& run, float originX) {
  if (!run.face) return;
  const int size64 = static_cast<int>(std::lround(run.emSize * 64));
  for (const auto& g : run.glyphs) {
    int px = 0, phase = 0;
    Place(originX + g.x, px, phase);
    Key k{run.face, g.index, size64, phase};
    if (entries_.count(k)) continue;
    if (!Rasterise(k)) entries_[k] = Entry{};  // nothing to draw (a blank) or no room: remember it
  }
}

// Packs left to right on shelves as tall as their tallest glyph, with one free pixel between
// neighbours so that linear filtering does not pick up the next glyph. When there is no room, an
// attempt grows or clears the atlas and the next one tries again; a glyph too big even for the
// cleared atlas ends in false.
bool GlyphAtlas::Reserve(int w, int h, int& x, int& y) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (shelfX_ + w + 1 > width_) {
      shelfY_ += shelfH_ + 1;
      shelfX_ = 1;
      shelfH_ = 0;
    }
    if (shelfY_ + h + 1 <= height_ && w + 2 <= width_) {
      x = shelfX_;
      y = shelfY_;
      shelfX_ += w + 1;
      shelfH_ = std::max(shelfH_, h);
      return true;
    }
    if (width_ < kMaxSize) {
      // Twice the size each way; what is packed keeps its place.
      int nw = width_ * 2, nh = height_ * 2;
      std::vector<unsigned char> grown(static_cast<size_t>(nw) * static_cast<size_t>(nh), 0);
      // Rows are copied one by one because the row stride doubles. Entries hold pixel positions,
      // so they stay valid, but texture coordinates have to be taken from the new size.
      for (int row = 0; row < height_; ++row)
        std::memcpy(&grown[static_cast<size_t>(row) * static_cast<size_t>(nw)],
                    &pixels_[static_cast<size_t>(row) * static_cast<size_t>(width_)], static_cast<size_t>(width_));
      pixels_.swap(grown);
      width_ = nw;
      height_ = nh;
      resized_ = true;
      continue;
    }
    Clear();
  }
  return false;
}

// Forgets all glyphs at once, so each has to pass through Ensure again before Find knows it. The
// shelves restart at 1 to leave a free border.
void GlyphAtlas::Clear() {
  entries_.clear();
  std::fill(pixels_.begin(), pixels_.end(), 0);
  shelfX_ = shelfY_ = 1;
  shelfH_ = 0;
  dirty_ = true;
}

bool GlyphAtlas::Rasterise(const Key& k) {
  FT_Face face = faces_->Get(k.face);
  if (!face) return false;
  // At 72 dpi a point is a pixel, so the size in 1/64 units passes straight through.
  if (FT_Set_Char_Size(face, 0, k.size64, 72, 72) != 0) return false;
  if (FT_Load_Glyph(face, k.glyph, FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP) != 0) return false;
  FT_GlyphSlot slot = face->glyph;
  // Outline units are 1/64 pixel, so the phase shifts the shape right by its fraction of a pixel
  // before rendering.
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE && k.phase > 0)
    FT_Outline_Translate(&slot->outline, k.phase * 64 / kPhases, 0);
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_LIGHT) != 0) return false;
  const FT_Bitmap& bm = slot->bitmap;
  const int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
  if (w == 0 || h == 0) return false;
  int x = 0, y = 0;
  if (!Reserve(w, h, x, y)) return false;
  // The bitmap's pitch can be larger than its width, so each row is addressed by pitch.
  for (int row = 0; row < h; ++row)
    std::memcpy(&pixels_[static_cast<size_t>(y + row) * static_cast<size_t>(width_) + static_cast<size_t>(x)],
                bm.buffer + static_cast<ptrdiff_t>(row) * bm.pitch, static_cast<size_t>(w));
  entries_[k] = Entry{x, y, w, h, slot->bitmap_left, slot->bitmap_top};
  dirty_ = true;
  return true;
}

void GlyphAtlas::Upload() {
  if (!dirty_ && !resized_) return;
  if (!texture_) {
    glGenTextures(1, &texture_);
    // A new texture has no storage yet, so the first upload must take the glTexImage2D path.
    resized_ = true;
  }
  glBindTexture(GL_TEXTURE_2D, texture_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  if (resized_) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
#ifdef __EMSCRIPTEN__
  // WebGL 2 has no texture swizzle: luminance 255 with the coverage as alpha draws the same white.
  luminanceAlpha_.resize(pixels_.size() * 2);
  for (size_t i = 0; i < pixels_.size(); ++i) {
    luminanceAlpha_[i * 2] = 255;
    luminanceAlpha_[i * 2 + 1] = pixels_[i];
  }
  if (resized_)
    glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE_ALPHA, width_, height_, 0, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE,
                 luminanceAlpha_.data());
  else
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE,
                    luminanceAlpha_.data());
#else
  if (resized_) {
    // Coverage in red; drawn as white with that alpha, so the vertex colour tints it.
    const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width_, height_, 0, GL_RED, GL_UNSIGNED_BYTE, pixels_.data());
  } else {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_, GL_RED, GL_UNSIGNED_BYTE, pixels_.data());
  }
#endif
  // Back to GL's default alignment, so that later uploads elsewhere are not affected.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  dirty_ = resized_ = false;
}

}  // namespace engine::frontend
