#pragma once
// The window's glyph atlas: glyphs of the text pipeline's runs rasterised by glyph index with
// FreeType (from the same font files HarfBuzz shaped with) into one OpenGL texture, at the run's
// em size and at a quarter-pixel horizontal phase, so a glyph lands where the layout put it.
// Glyphs are added before a frame is painted (Ensure), uploaded in one go (Upload), then only
// looked up (Find), which allocates nothing. The texture grows when full, up to kMaxSize; past
// that it starts empty again.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/gui/TextLayout.hpp"

namespace engine::frontend {

class GlyphAtlas {
 public:
  static constexpr int kPhases = 4;  // horizontal sub-pixel positions per pixel
  static constexpr int kStartSize = 1024;
  static constexpr int kMaxSize = 4096;

  struct Entry {
    int x = 0, y = 0, width = 0, height = 0;  // in the atlas, pixels
    int left = 0, top = 0;                    // bitmap offset from the pen position (top above the baseline)
  };

  GlyphAtlas();
  ~GlyphAtlas();
  GlyphAtlas(const GlyphAtlas&) = delete;
  GlyphAtlas& operator=(const GlyphAtlas&) = delete;

  // Whole pixel and phase of a pen position.
  static void Place(float x, int& pixel, int& phase);
  // Rasterises the glyphs of `run` placed with its left edge at `originX` that are missing.
  void Ensure(const gui::TextRun& run, float originX);
  // Sends new glyphs to the texture (call with the window's GL context current).
  void Upload();
  const Entry* Find(const gui::FontFace* face, uint32_t glyph, float emSize, int phase) const;

  unsigned texture() const { return texture_; }
  int width() const { return width_; }
  int height() const { return height_; }
  size_t glyphCount() const { return entries_.size(); }
  // Distinct (face, size) pairs among the glyphs.
  size_t sizeCount() const;

 private:
  struct Key {
    const gui::FontFace* face;
    uint32_t glyph;
    int size64;  // em in 1/64 pixel
    int phase;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const {
      return std::hash<const void*>{}(k.face) ^ (static_cast<size_t>(k.glyph) * 2654435761u) ^
             (static_cast<size_t>(k.size64) << 20) ^ static_cast<size_t>(k.phase);
    }
  };
  struct Faces;

  bool Rasterise(const Key& k);
  bool Reserve(int w, int h, int& x, int& y);
  void Clear();

  std::unique_ptr<Faces> faces_;
  std::unordered_map<Key, Entry, KeyHash> entries_;
  std::vector<unsigned char> pixels_;  // coverage, one byte a pixel, rows from the top
#ifdef __EMSCRIPTEN__
  std::vector<unsigned char> luminanceAlpha_;  // the upload: 255 and the coverage, for each pixel
#endif
  int width_ = kStartSize, height_ = kStartSize;
  int shelfX_ = 1, shelfY_ = 1, shelfH_ = 0;
  bool dirty_ = true, resized_ = true;
  unsigned texture_ = 0;
};

}  // namespace engine::frontend
