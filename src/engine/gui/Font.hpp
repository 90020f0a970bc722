#pragma once
// Fonts, text styles and alignment shared by the canvas and the immediate-mode GUI. Every font is
// DejaVu Sans (regular or bold file) with Noto Sans Arabic UI behind it for the letters DejaVu
// lacks; the text pipeline (TextLayout) shapes with these files and the frontend rasterises the
// same glyphs, so the sizes measured here are the sizes it draws.
#include <memory>
#include <string>
#include <string_view>

namespace engine::gui {

enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };

// Where text sits inside its rectangle.
enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

// A named font asset. `bold` picks the bold file as the face's normal weight.
struct Font {
  std::string name = "DejaVuSans";
  bool bold = false;

  static constexpr const char* kRegularPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  static constexpr const char* kBoldPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
  // Tried in order, per run of text, when the face above lacks one of the run's characters.
  static constexpr const char* kFallbackRegularPaths[] = {
      "/usr/share/fonts/truetype/noto/NotoSansArabicUI-Regular.ttf"};
  static constexpr const char* kFallbackBoldPaths[] = {"/usr/share/fonts/truetype/noto/NotoSansArabicUI-Bold.ttf"};

  // The engine's built-in font (used when a style or text names none).
  static std::shared_ptr<const Font> Default();
  static std::shared_ptr<const Font> Named(std::string name, bool bold = false);
  // The file that draws this font in `style` (bold styles take the bold file).
  std::string_view PathFor(FontStyle style) const { return bold || IsBold(style) ? kBoldPath : kRegularPath; }
  static bool IsBold(FontStyle s) { return s == FontStyle::Bold || s == FontStyle::BoldAndItalic; }
  static bool IsItalic(FontStyle s) { return s == FontStyle::Italic || s == FontStyle::BoldAndItalic; }
};

// Default sizes when a style or text leaves the size at 0.
inline constexpr int kDefaultGuiFontSize = 12;
inline constexpr int kDefaultCanvasFontSize = 14;

}  // namespace engine::gui
