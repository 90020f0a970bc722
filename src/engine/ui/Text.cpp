/*
 * Turns a text element's fields into layout settings and passes them to the text layout, which
 * produces the visible lines or measures the text. Drawing and measuring start from the same
 * settings.
 */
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
  // Lines that do not fit the rectangle's height are cut (the first always shows).
  s.truncate = t.verticalOverflow == VerticalWrapMode::Truncate;
  s.color = t.color;
  return s;
}
}  // namespace

gui::TextLines Text::SharedLines(float alpha) const {
  gui::TextSettings s = Settings(*this);
  s.color.a *= alpha;
  return gui::TextLayout::Lines(text, s, rectTransform().rect().size());
}

std::vector<gui::TextLine> Text::Lines() const { return SharedLines().lines(); }

float Text::preferredWidth() const { return gui::TextLayout::MeasureWidth(text, Settings(*this)); }

float Text::preferredHeight() const {
  auto s = Settings(*this);
  // A wrapping text is measured at the rectangle's present width, so its preferred height changes
  // with that width; an overflowing one passes 0.
  return gui::TextLayout::MeasureBlock(text, s, s.wordWrap ? rectTransform().rect().width : 0).y;
}

}  // namespace engine::ui
