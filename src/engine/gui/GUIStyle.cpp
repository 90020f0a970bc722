/*
 * Measures what a style's content needs and builds the skin that supplies the styles. The size
 * methods hand text to TextLayout with the settings from Text(), so measuring follows the style's
 * own font, size and wrapping; a fixed size overrides the measured one. GetStyle searches a skin
 * by the styles' name fields, and Default() fills in a new skin, of which DefaultShared() keeps
 * one instance for the GUI passes.
 */
#include "engine/gui/GUIStyle.hpp"

#include <algorithm>
#include <cctype>

#include "engine/App.hpp"
#include "engine/gui/GUISkin.hpp"
#include "engine/gui/GuiService.hpp"

namespace engine::gui {

// The settings hold the font as a plain pointer, so the style or skin that owns it must outlive
// them. Outside a GUI pass, a style without a font leaves the pointer null.
TextSettings GUIStyle::Text(Color color) const {
  TextSettings s;
  s.font = font ? font.get() : nullptr;
  if (!s.font) {
    // A style without a font of its own draws with the pass's skin font, so it measures with it too.
    App* app = App::CurrentOrNull();
    const GuiService* gui = app && GuiService::InPass(*app) ? app->GetService<GuiService>() : nullptr;
    if (gui && gui->skin && gui->skin->font) s.font = gui->skin->font.get();
  }
  s.fontSize = ResolvedFontSize();
  s.fontStyle = fontStyle;
  s.alignment = alignment;
  s.wordWrap = wordWrap;
  s.richText = richText;
  s.color = color;
  return s;
}

// Picture and text count as side by side: widths add up, and the larger height is taken. A 16x16
// picture with 40x13 text gives 56x16; horizontal padding of 4 and vertical padding of 3 make it
// 60x19.
Vector2 GUIStyle::CalcSize(const GUIContent& content) const {
  Vector2 size{0, 0};
  if (content.image) {
    size = {static_cast<float>(content.image->width), static_cast<float>(content.image->height)};
  }
  if (!content.text().empty()) {
    Vector2 t = TextLayout::MeasureBlock(content.text(), Text(Color::white()), 0);
    size.x += t.x;
    size.y = std::max(size.y, t.y);
  } else if (!content.image) {
    // Empty content still gets one line of height, so an empty control does not collapse to its
    // padding.
    size.y = TextLayout::LineHeight(ResolvedFontSize());
  }
  size.x += static_cast<float>(padding.horizontal());
  size.y += static_cast<float>(padding.vertical());
  // Fixed sizes replace the sum after padding went in, so they are outer sizes with the padding
  // included.
  if (fixedWidth > 0) size.x = fixedWidth;
  if (fixedHeight > 0) size.y = fixedHeight;
  return size;
}

float GUIStyle::CalcHeight(const GUIContent& content, float width) const {
  if (fixedHeight > 0) return fixedHeight;
  // A wrap width of 0 means no wrapping, so a wrapping style must pass at least 1: a width of 3
  // with 4 of padding leaves -1, which is raised to 1 below.
  float inner = width - static_cast<float>(padding.horizontal());
  float h =
      content.text().empty() && !content.image
          ? TextLayout::LineHeight(ResolvedFontSize())
          : TextLayout::MeasureBlock(content.text(), Text(Color::white()), wordWrap ? std::max(inner, 1.0f) : 0).y;
  if (content.text().empty() && content.image) h = static_cast<float>(content.image->height);
  return h + static_cast<float>(padding.vertical());
}

// Without wrapping, or with a fixed width, both results are CalcSize's width and there is no range
// to shrink within.
void GUIStyle::CalcMinMaxWidth(const GUIContent& content, float& minWidth, float& maxWidth) const {
  Vector2 s = CalcSize(content);
  maxWidth = s.x;
  minWidth = s.x;
  if (wordWrap && fixedWidth <= 0 && !content.text().empty()) {
    // A wrapping text can shrink to its widest word.
    float widest = 0;
    std::string visible = TextLayout::StripTags(content.text());
    size_t start = 0;
    // For "to be" (size 5) the words are 0..2 and 3..5; start then becomes 6 and the loop ends.
    // Two separators in a row give an empty word, which does not raise the maximum.
    while (start <= visible.size()) {
      size_t end = visible.find_first_of(" \n", start);
      if (end == std::string::npos) end = visible.size();
      widest = std::max(widest, TextLayout::MeasureWidth(visible.substr(start, end - start), Text(Color::white())));
      start = end + 1;
    }
    minWidth = widest + static_cast<float>(padding.horizontal());
  }
}

const GUIStyle& GUIStyle::none() {
  static const GUIStyle style{"none"};
  return style;
}

// The result refers into this skin, so it goes stale when the skin is destroyed or when
// customStyles grows and moves its elements.
const GUIStyle& GUISkin::GetStyle(std::string_view n) const {
  auto eq = [&](const std::string& s) {
    // The sizes are compared first because std::equal reads as many characters from n as s has.
    // The casts keep bytes above 127 within the range tolower accepts.
    return s.size() == n.size() && std::equal(s.begin(), s.end(), n.begin(), [](char a, char b) {
             return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
  };
  // Built-in styles are tried first, so a custom style with the same name is not reached.
  for (const GUIStyle* s : {&box, &button, &toggle, &label, &textField, &textArea, &window, &horizontalSlider,
                            &horizontalSliderThumb, &verticalSlider, &verticalSliderThumb, &horizontalScrollbar,
                            &horizontalScrollbarThumb, &verticalScrollbar, &verticalScrollbarThumb, &scrollView})
    if (eq(s->name)) return *s;
  for (const GUIStyle& s : customStyles)
    if (eq(s.name)) return s;
  return GUIStyle::none();
}

namespace {
std::shared_ptr<const Texture2D> Swatch(const char* name, Color c) { return Texture2D::Solid(name, 1, 1, c); }
}  // namespace

GUISkin GUISkin::Default() {
  // The built-in look: light text on dark grey panels.
  GUISkin k;
  k.font = Font::Default();
  const Color text{0.9f, 0.9f, 0.9f, 1}, bright = Color::white();
  auto panel = Swatch("gui.box", {0.16f, 0.16f, 0.16f, 0.8f});
  auto buttonBg = Swatch("gui.button", {0.3f, 0.3f, 0.3f, 1});
  auto buttonHover = Swatch("gui.button.hover", {0.4f, 0.4f, 0.4f, 1});
  auto buttonActive = Swatch("gui.button.active", {0.22f, 0.22f, 0.22f, 1});
  auto field = Swatch("gui.textfield", {0.08f, 0.08f, 0.08f, 1});
  auto windowBg = Swatch("gui.window", {0.12f, 0.12f, 0.12f, 0.95f});
  auto track = Swatch("gui.track", {0.1f, 0.1f, 0.1f, 1});
  auto thumb = Swatch("gui.thumb", {0.55f, 0.55f, 0.55f, 1});

  k.label.normal.textColor = text;
  k.label.padding = {2, 2, 1, 2};
  k.label.margin = {4, 4, 2, 2};
  k.label.wordWrap = true;

  k.box.normal = {panel, text};
  k.box.alignment = TextAnchor::UpperCenter;
  k.box.padding = {4, 4, 4, 4};
  k.box.margin = {4, 4, 4, 4};

  k.button.normal = {buttonBg, text};
  k.button.hover = {buttonHover, bright};
  k.button.active = {buttonActive, bright};
  k.button.alignment = TextAnchor::MiddleCenter;
  k.button.padding = {6, 6, 3, 3};
  k.button.margin = {4, 4, 3, 3};

  k.toggle.normal = {nullptr, text};
  k.toggle.onNormal = {buttonHover, bright};
  k.toggle.padding = {15, 0, 3, 0};
  k.toggle.margin = {4, 4, 2, 2};

  k.textField.normal = {field, text};
  k.textField.focused = {field, bright};
  k.textField.padding = {3, 3, 3, 3};
  k.textField.margin = {4, 4, 2, 2};
  k.textField.stretchWidth = true;
  // The copy takes what textField holds at this point, its name included; later changes to
  // textField do not follow. Without the new name, GetStyle("textarea") would find no match and
  // return none().
  k.textArea = k.textField;
  k.textArea.name = "textarea";
  k.textArea.wordWrap = true;

  k.window.normal = {windowBg, bright};
  k.window.alignment = TextAnchor::UpperCenter;
  k.window.padding = {8, 8, 20, 8};
  k.window.contentOffset = {0, -18};

  k.horizontalSlider.normal = {track, text};
  k.horizontalSlider.fixedHeight = 12;
  k.horizontalSlider.margin = {4, 4, 4, 4};
  k.horizontalSliderThumb.normal = {thumb, text};
  k.horizontalSliderThumb.hover = {buttonHover, text};
  k.horizontalSliderThumb.fixedWidth = 10;
  k.horizontalSliderThumb.fixedHeight = 12;
  k.verticalSlider = k.horizontalSlider;
  k.verticalSlider.name = "verticalslider";
  // The copied height of 12 has to be cleared, or CalcSize would go on forcing it; the vertical
  // bar is fixed in width instead.
  k.verticalSlider.fixedHeight = 0;
  k.verticalSlider.fixedWidth = 12;
  k.verticalSliderThumb = k.horizontalSliderThumb;
  k.verticalSliderThumb.name = "verticalsliderthumb";
  k.verticalSliderThumb.fixedWidth = 12;
  k.verticalSliderThumb.fixedHeight = 10;

  k.horizontalScrollbar.normal = {track, text};
  k.horizontalScrollbar.fixedHeight = 15;
  k.horizontalScrollbarThumb.normal = {thumb, text};
  k.horizontalScrollbarThumb.fixedHeight = 15;
  k.verticalScrollbar.normal = {track, text};
  k.verticalScrollbar.fixedWidth = 15;
  k.verticalScrollbarThumb.normal = {thumb, text};
  k.verticalScrollbarThumb.fixedWidth = 15;
  k.scrollView.normal = {nullptr, text};
  return k;
}

// Built on the first call and shared from then on. It has to stay const: each pass, and each
// component's OnGUI within it, starts from this same instance.
std::shared_ptr<const GUISkin> GUISkin::DefaultShared() {
  static const std::shared_ptr<const GUISkin> skin = std::make_shared<GUISkin>(Default());
  return skin;
}

}  // namespace engine::gui
