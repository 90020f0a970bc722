/*
 * Reads font files into memory, opens them with HarfBuzz and hands out shared faces that live as
 * long as the process. Load goes through a registry guarded by a mutex; Chain builds the regular
 * and bold lists once from Load. The glyph lookups use font_ without a check, because Load returns
 * only faces that have one.
 */
#include "engine/gui/FontFace.hpp"

#include <hb-ot.h>
#include <hb.h>

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>

#include "engine/gui/Font.hpp"

namespace engine::gui {

namespace {

// Loaded faces by path. Immutable once loaded and kept for the whole process (runs point at them).
struct Registry {
  std::mutex mutex;
  std::map<std::string, std::unique_ptr<FontFace>> faces;
};

Registry& Faces() {
  static Registry* registry = new Registry();  // never destroyed: runs may outlive static teardown
  return *registry;
}

}  // namespace

FontFace::~FontFace() {
  // This runs while bytes_ is still alive, which matters because the HarfBuzz face reads from it.
  if (font_) hb_font_destroy(font_);
  if (face_) hb_face_destroy(face_);
}

const FontFace* FontFace::Load(const std::string& path) {
  Registry& r = Faces();
  // Held through the whole load, so two threads asking for one path parse it once and get the same
  // face.
  std::lock_guard lock(r.mutex);
  auto it = r.faces.find(path);
  if (it != r.faces.end()) return it->second.get();
  std::unique_ptr<FontFace> f(new FontFace());
  f->path_ = path;
  std::ifstream in(path, std::ios::binary);
  f->bytes_.assign(std::istreambuf_iterator<char>(in), {});
  if (!f->bytes_.empty()) {
    // Read-only mode makes no copy: the blob points into bytes_, which must not change or move
    // from here on.
    hb_blob_t* blob =
        hb_blob_create(reinterpret_cast<const char*>(f->bytes_.data()), static_cast<unsigned>(f->bytes_.size()),
                       HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    f->face_ = hb_face_create(blob, 0);
    hb_blob_destroy(blob);
    // Data that is not a font still yields a face, but one without glyphs.
    if (hb_face_get_glyph_count(f->face_) > 0) {
      f->upem_ = static_cast<int>(hb_face_get_upem(f->face_));
      f->font_ = hb_font_create(f->face_);
      hb_font_set_scale(f->font_, f->upem_, f->upem_);
      hb_font_extents_t ext{};
      hb_font_get_h_extents(f->font_, &ext);
      f->ascender_ = ext.ascender;
      f->descender_ = ext.descender;
    }
  }
  FontFace* out = f->font_ ? f.get() : nullptr;
  // A failure is stored as null too, so a bad path is not read again.
  r.faces[path] = out ? std::move(f) : nullptr;
  return out;
}

const std::vector<const FontFace*>& FontFace::Chain(bool bold) {
  static const std::vector<const FontFace*> regular = [] {
    std::vector<const FontFace*> c;
    if (auto* f = Load(Font::kRegularPath)) c.push_back(f);
    for (const char* p : Font::kFallbackRegularPaths)
      if (auto* f = Load(p)) c.push_back(f);
    return c;
  }();
  static const std::vector<const FontFace*> boldChain = [] {
    std::vector<const FontFace*> c;
    if (auto* f = Load(Font::kBoldPath)) c.push_back(f);
    for (const char* p : Font::kFallbackBoldPaths)
      if (auto* f = Load(p)) c.push_back(f);
    // Without the bold files the regular faces stand in.
    return c.empty() ? regular : c;
  }();
  return bold ? boldChain : regular;
}

bool FontFace::Has(uint32_t cp) const { return GlyphOf(cp) != 0; }

uint32_t FontFace::GlyphOf(uint32_t cp) const {
  hb_codepoint_t g = 0;
  // Glyph 0 stands for absent, which is what Has tests.
  return hb_font_get_nominal_glyph(font_, cp, &g) ? g : 0;
}

std::string FontFace::GlyphName(uint32_t glyph) const {
  char name[64] = {};
  hb_font_get_glyph_name(font_, glyph, name, sizeof name);
  return name;
}

}  // namespace engine::gui
