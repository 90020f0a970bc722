#pragma once
// A set of styles for every control kind plus named custom styles. `Default()` is the built-in
// skin every pass starts with.
#include <memory>
#include <string>
#include <vector>

#include "engine/gui/GUIStyle.hpp"

namespace engine::gui {

class GUISkin {
 public:
  std::shared_ptr<const Font> font;
  GUIStyle box{"box"}, button{"button"}, toggle{"toggle"}, label{"label"}, textField{"textfield"}, textArea{"textarea"},
      window{"window"}, horizontalSlider{"horizontalslider"}, horizontalSliderThumb{"horizontalsliderthumb"},
      verticalSlider{"verticalslider"}, verticalSliderThumb{"verticalsliderthumb"},
      horizontalScrollbar{"horizontalscrollbar"}, horizontalScrollbarThumb{"horizontalscrollbarthumb"},
      verticalScrollbar{"verticalscrollbar"}, verticalScrollbarThumb{"verticalscrollbarthumb"},
      scrollView{"scrollview"};
  std::vector<GUIStyle> customStyles;

  // The style of that name (case-insensitive: "box", "button", ... or a custom style); GUIStyle::none()
  // when there is none.
  const GUIStyle& GetStyle(std::string_view name) const;

  // The built-in look (a fresh copy each call; the shared instance is DefaultShared()).
  static GUISkin Default();
  static std::shared_ptr<const GUISkin> DefaultShared();
};

}  // namespace engine::gui
