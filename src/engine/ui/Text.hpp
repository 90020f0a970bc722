#pragma once
// A text in the element's rectangle: font, size, style, alignment, colour and rich-text tags.
// Horizontally it wraps at the rectangle's width unless set to overflow; vertically lines that do
// not fit are cut unless set to overflow.
#include <memory>
#include <string>
#include <vector>

#include "engine/gui/Font.hpp"
#include "engine/gui/TextLayout.hpp"
#include "engine/ui/Graphic.hpp"

namespace engine::ui {

enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };

class Text : public Graphic {
 public:
  std::string text;
  std::shared_ptr<const gui::Font> font;  // null: the built-in font
  int fontSize = gui::kDefaultCanvasFontSize;
  gui::FontStyle fontStyle = gui::FontStyle::Normal;
  gui::TextAnchor alignment = gui::TextAnchor::UpperLeft;
  bool supportRichText = true;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;

  // The visible lines in the element's rectangle (relative to its top-left corner, y down).
  std::vector<gui::TextLine> Lines() const;
  // The same from the text cache, every colour's alpha times `alpha` (the canvas groups' fade).
  gui::TextLines SharedLines(float alpha = 1) const;
  // Width and height the text needs on one line (no wrap).
  float preferredWidth() const;
  float preferredHeight() const;

  Component* CopyTo(GameObject& target) const override { return CopyAs(*this, target); }
};

}  // namespace engine::ui
