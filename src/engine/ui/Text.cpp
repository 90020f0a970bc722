#include "engine/ui/Text.hpp"

namespace engine::ui {
namespace {
gui::TextSettings Settings(const Text& t) {
  gui::TextSettings s;
  s.font = t.font.get();
  s.fontSize = t.fontSize > 0 ? t.fontSize : gui::kDefaultCanvasFontSize;
  s.fontStyle = t.fontStyle;
  s.alignment = t.alignment;
  s.wordWrap = t.horizontalOverflow == HorizontalWrapMode::Wrap;
  s.richText = t.supportRichText;
  s.color = t.color;
  return s;
}
}  // namespace

std::vector<gui::TextLine> Text::Lines() const {
  Rect r = rectTransform().rect();
  auto lines = gui::TextLayout::Layout(text, Settings(*this), r.size());
  if (verticalOverflow == VerticalWrapMode::Truncate && lines.size() > 1) {
    // Keep the lines that fit inside the rectangle's height (the first line always shows).
    size_t keep = 1;
    float lineH = lines[0].height;
    while (keep < lines.size() && lineH * static_cast<float>(keep + 1) <= r.height + 0.5f) ++keep;
    if (keep < lines.size()) {
      lines.resize(keep);
      auto s = Settings(*this);
      float blockH = lineH * static_cast<float>(keep);
      float top = 0;
      switch (s.alignment) {
        case gui::TextAnchor::MiddleLeft:
        case gui::TextAnchor::MiddleCenter:
        case gui::TextAnchor::MiddleRight:
          top = (r.height - blockH) * 0.5f;
          break;
        case gui::TextAnchor::LowerLeft:
        case gui::TextAnchor::LowerCenter:
        case gui::TextAnchor::LowerRight:
          top = r.height - blockH;
          break;
        default:
          break;
      }
      for (size_t i = 0; i < lines.size(); ++i) lines[i].y = top + lineH * static_cast<float>(i);
    }
  }
  return lines;
}

float Text::preferredWidth() const { return gui::TextLayout::MeasureWidth(text, Settings(*this)); }

float Text::preferredHeight() const {
  auto s = Settings(*this);
  return gui::TextLayout::MeasureBlock(text, s, s.wordWrap ? rectTransform().rect().width : 0).y;
}

}  // namespace engine::ui
