#pragma once
// How a control looks: font, size, style, alignment, per-state text colour and background,
// padding and margin, wrapping and fixed sizes. A value type: a copy of a skin's style is an
// independent style.
#include <memory>
#include <string>

#include "engine/Math.hpp"
#include "engine/Texture.hpp"
#include "engine/gui/DrawCommand.hpp"
#include "engine/gui/Font.hpp"
#include "engine/gui/GUIContent.hpp"

namespace engine::gui {

struct GUIStyleState {
  std::shared_ptr<const Texture2D> background;
  Color textColor = Color::black();
};

class GUIStyle {
 public:
  GUIStyle() = default;
  explicit GUIStyle(std::string n) : name(std::move(n)) {}

  std::string name;
  std::shared_ptr<const Font> font;  // null: the skin's font
  int fontSize = 0;                  // 0: the font's default size
  FontStyle fontStyle = FontStyle::Normal;
  TextAnchor alignment = TextAnchor::UpperLeft;
  GUIStyleState normal, hover, active, focused, onNormal, onHover, onActive;
  RectOffset padding;
  RectOffset margin;
  RectOffset border;
  bool wordWrap = false;
  bool richText = true;
  bool clipping = true;
  float fixedWidth = 0;  // 0: from the content
  float fixedHeight = 0;
  bool stretchWidth = true;
  bool stretchHeight = false;
  Vector2 contentOffset;

  // The style's font size in pixels (its own, else the skin's font default).
  int ResolvedFontSize() const { return fontSize > 0 ? fontSize : kDefaultGuiFontSize; }
  TextSettings Text(Color color) const;
  // Size the content needs: text on one line (or the picture) plus padding; fixed sizes win.
  Vector2 CalcSize(const GUIContent& content) const;
  // Height the content needs at `width` (wrapping when the style wraps).
  float CalcHeight(const GUIContent& content, float width) const;
  // Minimum and maximum width of the content (for word-wrapped text the widest word and the line).
  void CalcMinMaxWidth(const GUIContent& content, float& minWidth, float& maxWidth) const;

  // A style that draws nothing.
  static const GUIStyle& none();
};

}  // namespace engine::gui
