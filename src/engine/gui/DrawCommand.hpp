#pragma once
// What one GUI pass asks to draw, in paint order (later commands over earlier ones). The recorder
// keeps the repaint pass's list for tests; the frontend draws the same list with ImGui draw lists.
//
// Coordinates: GUI pixels, origin top-left, y down. `rect` is the control's absolute rectangle
// before `matrix`; a point p of the rectangle lands on the screen at matrix.Apply(p). `clip` is the
// absolute rectangle outside which nothing of the command may show (windows and scroll views clip
// their contents), also before `matrix`. Texts are laid out and shaped already (padding and content
// offset included): draw each glyph of each run of `lines` at rect.x + run.x + glyph.x on the
// baseline rect.y + line.y + line.ascent, from the run's face at its em size.
//
// A command owns or shares everything it shows (its texts live in the laid-out block it holds, its
// names are interned), so commands stay valid however long they are kept, and filling one copies
// no string: a repaint of unchanged controls allocates nothing.
#include <memory>
#include <string_view>
#include <vector>

#include "engine/Math.hpp"
#include "engine/Texture.hpp"
#include "engine/gui/Font.hpp"
#include "engine/gui/TextLayout.hpp"

namespace engine::gui {

enum class DrawKind {
  Window,  // a window's frame and title; its controls follow
  Box,
  Button,  // also picture buttons (texture set) and repeat buttons
  Label,
  TextField,
  Slider,  // the track of a horizontal slider
  SliderThumb,
  Toggle,
  Texture,          // DrawTexture
  ScrollViewBegin,  // the scroll view's rectangle; its contents follow, clipped
  ScrollViewEnd,
  ScrollbarTrack,  // horizontal or vertical bar of a scroll view
  ScrollbarThumb,
  Group  // a box-styled layout group's background
};

// A 2D affine transform (the GUI matrix): screen = (a*x + c*y + tx, b*x + d*y + ty).
struct GuiMatrix {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  Vector2 Apply(Vector2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  GuiMatrix operator*(const GuiMatrix& o) const {  // this after o
    return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
  }
  bool identity() const { return a == 1 && b == 0 && c == 0 && d == 1 && tx == 0 && ty == 0; }
  // Rotation by `degrees` (clockwise on the y-down screen) about `pivot`.
  static GuiMatrix RotationAbout(float degrees, Vector2 pivot);
  GuiMatrix Inverse() const;
};

struct RectOffset {
  int left = 0, right = 0, top = 0, bottom = 0;
  RectOffset() = default;
  RectOffset(int l, int r, int t, int b) : left(l), right(r), top(t), bottom(b) {}
  int horizontal() const { return left + right; }
  int vertical() const { return top + bottom; }
  bool operator==(const RectOffset&) const = default;
};

// The style state a control was drawn with (normal, hover, active, focused or on, whichever applied).
// Its names are views into the string pool (StringPool) and the font's file constants.
struct ResolvedStyle {
  std::string_view name;               // the style's name ("button", "label", "box", ...)
  std::string_view fontName;           // Font::name
  std::string_view fontPath;           // the primary face's file (runs name the face of each glyph)
  int fontSize = kDefaultGuiFontSize;  // pixels, never 0
  FontStyle fontStyle = FontStyle::Normal;
  TextAnchor alignment = TextAnchor::UpperLeft;
  Color textColor = Color::white();             // before the tint
  std::shared_ptr<const Texture2D> background;  // null: no background
  Color backgroundColor = Color::clear();       // the background swatch's colour times GUI.backgroundColor
  Color backgroundTint = Color::white();        // GUI.backgroundColor at the call (tints background pictures)
  RectOffset padding;
  RectOffset border;
  bool wordWrap = false;
  bool richText = true;
  Vector2 contentOffset;
};

struct DrawCommand {
  DrawKind kind = DrawKind::Label;
  Rect rect;                                 // absolute, before the matrix
  Rect clip;                                 // absolute, before the matrix
  TextLines lines;                           // laid out in rect minus padding; coordinates relative to rect
  std::shared_ptr<const Texture2D> texture;  // picture of a picture button or DrawTexture
  Rect textureRect;                          // where that picture goes (absolute, aspect kept inside rect)
  ResolvedStyle style;
  Color tint = Color::white();  // GUI colour (times content/background colour) at the call
  bool enabled = true;          // GUI enabled at the call; disabled controls draw dimmed
  bool hover = false;           // pointer over it (and enabled)
  bool active = false;          // held down / being dragged
  bool focused = false;         // has the keyboard focus (text fields)
  bool on = false;              // toggle state
  int depth = 0;                // GUI depth of the pass part that drew it (higher draws further back)
  int windowId = -1;            // window it belongs to, -1 outside windows
  int controlId = 0;
  std::string_view controlName;  // set by SetNextControlName (interned)
  GuiMatrix matrix;
  float value = 0, minValue = 0, maxValue = 0;  // sliders and scroll bars
  bool vertical = false;                        // scroll bars

  // The content text as given (tags included), and what shows (colour tags removed); both live in
  // the laid-out block `lines` holds.
  std::string_view text() const { return lines.block() ? std::string_view(lines.block()->text) : std::string_view(); }
  std::string_view visibleText() const {
    return lines.block() ? std::string_view(lines.block()->visible) : std::string_view();
  }
};

using DrawList = std::vector<DrawCommand>;

}  // namespace engine::gui
