/*
 * Turns canvas items and GUI commands into ImGui primitives. Prepare has to run first with the
 * same lists, because PaintLines only looks glyphs up and skips those the atlas lacks. Paint then
 * goes through the canvas items in list order and the GUI commands in PaintOrder, and both kinds
 * end in Quad for pictures and PaintLines for text. Shapes are built axis-aligned and then mapped
 * through a GuiMatrix, where a null pointer means no mapping. The atlas and the texture cache are
 * held by reference and must outlive the painter.
 */
#include "engine/frontend/OverlayPainter.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

#include "engine/frontend/GlyphAtlas.hpp"
#include "engine/frontend/TextureCache.hpp"

namespace engine::frontend {

namespace {

using gui::GuiMatrix;

// Clamping comes before scaling so that a channel above 1 saturates instead of spilling into the
// next byte. 0.5 becomes 127.5 and rounds to 128.
ImU32 ToU32(Color c) {
  auto b = [](float v) { return static_cast<unsigned>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return IM_COL32(b(c.r), b(c.g), b(c.b), b(c.a));
}

Color Mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

ImVec2 V(Vector2 p) { return {p.x, p.y}; }

// Applies `m` to the vertices added since `start` (and slants them first for italics).
void MapVertices(ImDrawList& dl, int start, const GuiMatrix* m, float slantBaseline = 0, bool italic = false) {
  for (int i = start; i < dl.VtxBuffer.Size; ++i) {
    ImVec2& p = dl.VtxBuffer[i].pos;
    // The slant must precede the matrix because the baseline is given in unmapped coordinates. At
    // 0.2, a vertex 10 pixels above the baseline moves 2 pixels right and one 5 pixels below it
    // moves 1 pixel left.
    if (italic) p.x += (slantBaseline - p.y) * OverlayPainter::kItalicSlant;
    if (m) {
      Vector2 q = m->Apply({p.x, p.y});
      p = {q.x, q.y};
    }
  }
}

// A textured or flat rectangle, through `m` when given.
void Quad(ImDrawList& dl, unsigned tex, Rect r, ImVec2 uvMin, ImVec2 uvMax, ImU32 col, const GuiMatrix* m) {
  // NineSlice relies on this for borders of width 0, whose bands come out empty.
  if (r.width <= 0 || r.height <= 0) return;
  if (!m) {
    // Texture 0 stands for a flat fill in `col`.
    if (tex)
      dl.AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(tex)), {r.x, r.y}, {r.xMax(), r.yMax()}, uvMin,
                  uvMax, col);
    else
      dl.AddRectFilled({r.x, r.y}, {r.xMax(), r.yMax()}, col);
    return;
  }
  // The corners run clockwise from the top left, and the texture coordinates below follow the same
  // order; changing one without the other twists the picture.
  ImVec2 p1 = V(m->Apply({r.x, r.y})), p2 = V(m->Apply({r.xMax(), r.y})), p3 = V(m->Apply({r.xMax(), r.yMax()})),
         p4 = V(m->Apply({r.x, r.yMax()}));
  if (tex)
    dl.AddImageQuad(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(tex)), p1, p2, p3, p4, uvMin,
                    {uvMax.x, uvMin.y}, uvMax, {uvMin.x, uvMax.y}, col);
  else
    dl.AddQuadFilled(p1, p2, p3, p4, col);
}

// A background image stretched over `r`, its `border` (texture pixels) kept unscaled at the edges.
void NineSlice(ImDrawList& dl, unsigned tex, int texW, int texH, const gui::RectOffset& border, Rect r, ImU32 col,
               const GuiMatrix* m) {
  // This also keeps the divisions by texW and texH below away from zero.
  if (border == gui::RectOffset() || texW <= 0 || texH <= 0) {
    Quad(dl, tex, r, {0, 0}, {1, 1}, col, m);
    return;
  }
  // Each border is limited to half the rectangle so that opposite bands cannot overlap: a left
  // border of 12 in a rectangle 20 wide is drawn 10 wide. The texture coordinates keep the full
  // border, so the corner is squeezed, not cropped.
  float l = std::min(static_cast<float>(border.left), r.width / 2),
        rr = std::min(static_cast<float>(border.right), r.width / 2);
  float t = std::min(static_cast<float>(border.top), r.height / 2),
        b = std::min(static_cast<float>(border.bottom), r.height / 2);
  const float xs[4] = {r.x, r.x + l, r.xMax() - rr, r.xMax()};
  const float ys[4] = {r.y, r.y + t, r.yMax() - b, r.yMax()};
  // With borders of 8 on a texture 64 wide, the columns split at 0.125 and 0.875.
  const float us[4] = {0, static_cast<float>(border.left) / static_cast<float>(texW),
                       1 - static_cast<float>(border.right) / static_cast<float>(texW), 1};
  const float vs[4] = {0, static_cast<float>(border.top) / static_cast<float>(texH),
                       1 - static_cast<float>(border.bottom) / static_cast<float>(texH), 1};
  for (int yi = 0; yi < 3; ++yi)
    for (int xi = 0; xi < 3; ++xi)
      Quad(dl, tex, Rect(xs[xi], ys[yi], xs[xi + 1] - xs[xi], ys[yi + 1] - ys[yi]), {us[xi], vs[yi]},
           {us[xi + 1], vs[yi + 1]}, col, m);
}

}  // namespace

// Sorts indices, so the command list itself stays untouched. Depths 0, 5, 0 give the order 1, 0,
// 2: the deeper command is painted first and lies underneath, and the two equal ones keep their
// list order.
std::vector<size_t> OverlayPainter::PaintOrder(const gui::DrawList& gui) {
  std::vector<size_t> order(gui.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return gui[a].depth > gui[b].depth; });
  return order;
}

// The x given to Ensure is the run's start as PaintLines will compute it. Both must agree, because
// Find looks a glyph up by the phase derived from its x as well as by face, index and size.
void OverlayPainter::Prepare(const std::vector<ui::CanvasDrawItem>& canvas, const gui::DrawList& gui) {
  for (const auto& item : canvas) {
    if (item.kind != ui::CanvasDrawKind::Text) continue;
    for (const auto& line : item.lines)
      for (const auto& run : line.runs) glyphs_.Ensure(run, item.rect.x + run.x);
  }
  for (const auto& cmd : gui)
    for (const auto& line : cmd.lines)
      for (const auto& run : line.runs) glyphs_.Ensure(run, cmd.rect.x + run.x);
  // One upload after both lists covers everything that was added.
  glyphs_.Upload();
}

void OverlayPainter::PaintLines(ImDrawList& dl, const gui::TextLines& lines, Vector2 origin, bool italic,
                                const GuiMatrix* m, const std::function<Color(const gui::TextRun&)>& colorOf) {
  const float aw = static_cast<float>(glyphs_.width()), ah = static_cast<float>(glyphs_.height());
  const ImTextureID tex = reinterpret_cast<ImTextureID>(static_cast<intptr_t>(glyphs_.texture()));
  for (const auto& line : lines) {
    // Baselines on whole pixels, as the glyphs were rasterised.
    const float baseline = std::round(origin.y + line.y + line.ascent);
    for (const auto& run : line.runs) {
      Color c = colorOf(run);
      if (c.a <= 0 || run.glyphs.empty()) continue;
      const ImU32 col = ToU32(c);
      // Remembers where this run's vertices begin, so that MapVertices leaves earlier shapes
      // alone.
      const int start = dl.VtxBuffer.Size;
      dl.PushTextureID(tex);
      for (const auto& g : run.glyphs) {
        int px = 0, phase = 0;
        GlyphAtlas::Place(origin.x + run.x + g.x, px, phase);
        const GlyphAtlas::Entry* e = glyphs_.Find(run.face, g.index, run.emSize, phase);
        // Each glyph carries its own position, so skipping a missing or empty one does not shift
        // the rest.
        if (!e || e->width == 0) continue;
        const float x0 = static_cast<float>(px + e->left);
        // `top` counts upwards from the baseline: baseline 100 and top 12 put the upper edge at
        // 88.
        const float y0 = baseline + std::round(g.y) - static_cast<float>(e->top);
        // PrimRectUV writes exactly 6 indices and 4 vertices without reserving them itself, so the
        // two calls must stay paired.
        dl.PrimReserve(6, 4);
        dl.PrimRectUV({x0, y0}, {x0 + static_cast<float>(e->width), y0 + static_cast<float>(e->height)},
                      {static_cast<float>(e->x) / aw, static_cast<float>(e->y) / ah},
                      {static_cast<float>(e->x + e->width) / aw, static_cast<float>(e->y + e->height) / ah}, col);
      }
      dl.PopTextureID();
      if (italic || m) MapVertices(dl, start, m, baseline, italic);
    }
  }
}

void OverlayPainter::Paint(ImDrawList& dl, const std::vector<ui::CanvasDrawItem>& canvas, const gui::DrawList& gui,
                           float width, float height) {
  for (const auto& item : canvas) {
    if (item.outline) {
      const Vector2 d = item.outlineDistance;
      // The four diagonal copies are painted before the item so that the item covers their middle
      // and only the rim shows.
      for (Vector2 off : {Vector2(d.x, d.y), Vector2(d.x, -d.y), Vector2(-d.x, d.y), Vector2(-d.x, -d.y)})
        PaintCanvasItem(dl, item, height, off, true, item.outlineColor);
    }
    PaintCanvasItem(dl, item, height, {0, 0}, false, {});
  }
  for (size_t i : PaintOrder(gui)) PaintCommand(dl, gui[i], width, height);
}

// Draws one item, or one outline copy of it. `offset` is in screen pixels with y up, which is why
// it is added to x but subtracted from the flipped y.
void OverlayPainter::PaintCanvasItem(ImDrawList& dl, const ui::CanvasDrawItem& item, float height, Vector2 offset,
                                     bool outlinePass, Color outlineColor) {
  // The unrotated rectangle in top-left coordinates, and the map from it to the real corners.
  const Rect r(item.rect.x + offset.x, height - item.rect.yMax() - offset.y, item.rect.width, item.rect.height);
  auto flip = [&](Vector2 p) { return Vector2(p.x + offset.x, height - p.y - offset.y); };
  const Vector2 bl = flip(item.corners[0]), tl = flip(item.corners[1]), tr = flip(item.corners[2]);
  GuiMatrix m;
  bool mapped = false;
  if (r.width > 0 && r.height > 0) {
    // Three corners determine the map: (a, b) is the top edge per pixel of width, (c, d) the left
    // edge per pixel of height, and (tx, ty) pins the top-left corner. If the top edge of an item
    // 100 wide runs 100 pixels straight down the screen, a is 0 and b is 1.
    m.a = (tr.x - tl.x) / r.width;
    m.b = (tr.y - tl.y) / r.width;
    m.c = (bl.x - tl.x) / r.height;
    m.d = (bl.y - tl.y) / r.height;
    m.tx = tl.x - (m.a * r.x + m.c * r.y);
    m.ty = tl.y - (m.b * r.x + m.d * r.y);
    // Rounding noise in the corners must not count as a transform, so a nearly identical map is
    // dropped and the item is drawn directly.
    mapped = std::fabs(m.a - 1) > 1e-4f || std::fabs(m.d - 1) > 1e-4f || std::fabs(m.b) > 1e-4f ||
             std::fabs(m.c) > 1e-4f || std::fabs(m.tx) > 1e-3f || std::fabs(m.ty) > 1e-3f;
  }
  const GuiMatrix* mp = mapped ? &m : nullptr;

  if (item.kind == ui::CanvasDrawKind::Image) {
    Color c = outlinePass ? outlineColor : item.color;
    unsigned tex = 0;
    ImVec2 uvMin(0, 0), uvMax(1, 1);
    if (item.sprite && item.sprite->texture) {
      const auto& t = item.sprite->texture;
      // An outline copy of an image is a flat rectangle in the outline colour, so it needs no
      // texture.
      tex = outlinePass ? 0 : textures_.Get(t);
      // With no GL texture to show, the texture's own colour tints the flat rectangle.
      if (!tex && !outlinePass) c = Mul(c, t->color);
      const Rect sr = item.sprite->rect;
      if (tex && sr.width > 0 && sr.height > 0 && t->width > 0 && t->height > 0) {
        // Sprite rectangles count rows from the bottom of the texture; pixels are stored top row first.
        uvMin = {sr.x / static_cast<float>(t->width), 1 - sr.yMax() / static_cast<float>(t->height)};
        // A sprite at y 0 and 16 high in a texture 64 high gets v from 0.75 to 1, the last rows
        // stored.
        uvMax = {sr.xMax() / static_cast<float>(t->width), 1 - sr.y / static_cast<float>(t->height)};
      }
    }
    if (c.a > 0) Quad(dl, tex, r, uvMin, uvMax, ToU32(c), mp);
    return;
  }

  if (item.lines.empty()) return;
  const bool italic = gui::Font::IsItalic(item.fontStyle);
  if (mp) dl.PushClipRect({-1e5f, -1e5f}, {1e5f, 1e5f}, false);  // cull in unrotated space, never wrongly
  // Outline copies move by whole pixels so that they reuse the text's own glyphs.
  const Vector2 origin{r.x + (outlinePass ? std::round(offset.x) - offset.x : 0),
                       r.y + (outlinePass ? std::round(-offset.y) + offset.y : 0)};
  // With an item alpha of 0.8 and a run alpha of 0.4 the outline is drawn at half its alpha. An
  // item alpha of 0 gives 0 instead of a division by zero, and PaintLines then skips the run.
  PaintLines(dl, item.lines, origin, italic, mp, [&](const gui::TextRun& run) {
    // The outline's alpha already holds the graphic's; a run of another alpha scales it.
    return outlinePass ? Color(outlineColor.r, outlineColor.g, outlineColor.b,
                               outlineColor.a * (item.color.a > 0 ? run.color.a / item.color.a : 0))
                       : run.color;
  });
  if (mp) dl.PopClipRect();
}

void OverlayPainter::PaintCommand(ImDrawList& dl, const gui::DrawCommand& cmd, float width, float height) {
  if (cmd.kind == gui::DrawKind::ScrollViewEnd) return;
  const GuiMatrix* mp = cmd.matrix.identity() ? nullptr : &cmd.matrix;
  // The clip on the screen: the bounding box of the transformed clip, inside the screen.
  Rect src = cmd.clip;
  if (mp) {
    Vector2 c[4] = {mp->Apply({src.x, src.y}), mp->Apply({src.xMax(), src.y}), mp->Apply({src.xMax(), src.yMax()}),
                    mp->Apply({src.x, src.yMax()})};
    // ImGui clips to upright rectangles only, so a rotated clip is widened to the box around its
    // four corners.
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (const auto& p : c) {
      x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    src = Rect(x0, y0, x1 - x0, y1 - y0);
  }
  const float cx0 = std::max(src.x, 0.0f), cy0 = std::max(src.y, 0.0f);
  const float cx1 = std::min(src.xMax(), width), cy1 = std::min(src.yMax(), height);
  // Leaving before PushClipRect keeps the pushes and pops balanced.
  if (cx1 <= cx0 || cy1 <= cy0) return;
  dl.PushClipRect({cx0, cy0}, {cx1, cy1}, false);

  Color tint = cmd.tint;
  // Background, picture and text are all multiplied by `tint`, so dimming it here dims the whole
  // control.
  if (!cmd.enabled) tint.a *= kDisabledAlpha;
  const auto& st = cmd.style;
  if (st.background) {
    // A picture takes GUI.backgroundColor as a tint; a flat swatch's colour already holds it.
    unsigned tex = textures_.Get(st.background);
    Color c = tex ? Mul(tint, st.backgroundTint) : Mul(tint, st.backgroundColor);
    if (c.a > 0) NineSlice(dl, tex, st.background->width, st.background->height, st.border, cmd.rect, ToU32(c), mp);
  } else if (st.backgroundColor.a > 0) {
    Quad(dl, 0, cmd.rect, {0, 0}, {1, 1}, ToU32(Mul(tint, st.backgroundColor)), mp);
  }
  if (cmd.texture) {
    // An empty textureRect means the picture fills the command's rectangle.
    Rect where = cmd.textureRect.width > 0 && cmd.textureRect.height > 0 ? cmd.textureRect : cmd.rect;
    unsigned tex = textures_.Get(cmd.texture);
    Color c = tex ? tint : Mul(tint, cmd.texture->color);
    if (c.a > 0) Quad(dl, tex, where, {0, 0}, {1, 1}, ToU32(c), mp);
  }
  if (!cmd.lines.empty())
    PaintLines(dl, cmd.lines, {cmd.rect.x, cmd.rect.y}, gui::Font::IsItalic(st.fontStyle), mp,
               [&](const gui::TextRun& run) { return Mul(run.color, tint); });
  dl.PopClipRect();
}

}  // namespace engine::frontend
