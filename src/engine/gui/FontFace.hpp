#pragma once
// One loaded font file, as the text pipeline shapes with it (HarfBuzz) and the frontend rasterises
// it (its bytes). Faces load once per process and never change or go away, so every App shares
// them; a face chain is a weight's primary face followed by its fallbacks.
#include <cstdint>
#include <string>
#include <vector>

struct hb_face_t;
struct hb_font_t;

namespace engine::gui {

class FontFace {
 public:
  // The face of that file, loaded on first use; null when the file is missing or not a font.
  static const FontFace* Load(const std::string& path);
  // The regular or bold chain: the DejaVu face first, then the fallbacks that loaded.
  static const std::vector<const FontFace*>& Chain(bool bold);

  const std::string& path() const { return path_; }
  const std::vector<unsigned char>& bytes() const { return bytes_; }
  int unitsPerEm() const { return upem_; }
  int ascender() const { return ascender_; }    // font units above the baseline
  int descender() const { return descender_; }  // font units, negative below the baseline
  bool Has(uint32_t codePoint) const;
  uint32_t GlyphOf(uint32_t codePoint) const;  // 0 (the missing-glyph box) when absent
  std::string GlyphName(uint32_t glyph) const;
  hb_font_t* hbFont() const { return font_; }  // at a scale of one unit per font unit

  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;
  ~FontFace();

 private:
  FontFace() = default;

  std::string path_;
  std::vector<unsigned char> bytes_;
  hb_face_t* face_ = nullptr;
  hb_font_t* font_ = nullptr;
  int upem_ = 1000, ascender_ = 800, descender_ = -200;
};

}  // namespace engine::gui
