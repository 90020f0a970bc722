#pragma once
// Draws the canvas tree and the GUI's repaint list with ImGui draw lists, in the engine's order:
// every canvas item (canvases in sort order, elements in hierarchy order), then the GUI commands,
// higher GUI depth further back (a stable sort, so paint order holds within one depth).
//
// Canvas items come in engine screen pixels (origin bottom-left) and are flipped to ImGui's
// top-left origin; GUI commands are already top-left. Texts come shaped and placed by the text
// pipeline; each glyph is drawn from the glyph atlas at the position the layout gave it.
#include <functional>
#include <vector>

#include "engine/gui/DrawCommand.hpp"
#include "engine/ui/CanvasDraw.hpp"

struct ImDrawList;

namespace engine::frontend {

class GlyphAtlas;
class TextureCache;

class OverlayPainter {
 public:
  // Slant of italic text (x shift per pixel above the baseline): DejaVu's oblique angle, about 11°.
  static constexpr float kItalicSlant = 0.2f;
  // Disabled GUI controls draw at this share of their alpha.
  static constexpr float kDisabledAlpha = 0.5f;

  OverlayPainter(GlyphAtlas& glyphs, TextureCache& textures) : glyphs_(glyphs), textures_(textures) {}

  // Puts every glyph the frame will draw into the atlas and uploads it (call before the ImGui frame).
  void Prepare(const std::vector<ui::CanvasDrawItem>& canvas, const gui::DrawList& gui);
  // Paints both into `dl` for a screen `height` pixels tall.
  void Paint(ImDrawList& dl, const std::vector<ui::CanvasDrawItem>& canvas, const gui::DrawList& gui, float width,
             float height);

  // The GUI list's paint order: indices sorted by depth, higher depth first.
  static std::vector<size_t> PaintOrder(const gui::DrawList& gui);

 private:
  void PaintCanvasItem(ImDrawList& dl, const ui::CanvasDrawItem& item, float height, Vector2 offset, bool outlinePass,
                       Color outlineColor);
  void PaintCommand(ImDrawList& dl, const gui::DrawCommand& cmd, float width, float height);

  // Draws the lines of a text whose rectangle's top-left corner is `origin`; vertices added are
  // slanted for italics and mapped through `m` when given.
  void PaintLines(ImDrawList& dl, const gui::TextLines& lines, Vector2 origin, bool italic, const gui::GuiMatrix* m,
                  const std::function<Color(const gui::TextRun&)>& colorOf);

  GlyphAtlas& glyphs_;
  TextureCache& textures_;
};

}  // namespace engine::frontend
