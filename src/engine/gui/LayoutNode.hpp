#pragma once
// One entry of the automatic layout (internal to the GUI library): a control, a space, a group or
// a scroll view, with its measured sizes and the rectangle the layout gave it.
#include <memory>
#include <optional>
#include <vector>

#include "engine/gui/GUIContent.hpp"
#include "engine/gui/GUIStyle.hpp"

namespace engine::gui {

struct LayoutNode {
  enum class Kind { Control, Space, Flexible, Group, ScrollView };
  Kind kind = Kind::Control;
  bool vertical = true;
  float minW = 0, maxW = 0, minH = 0, maxH = 0;
  bool stretchW = false, stretchH = false;
  float weight = 1;  // share of the spare room among stretching siblings
  std::optional<float> fixedW, fixedH, optMinW, optMaxW, optMinH, optMaxH;
  RectOffset margin, padding;
  Rect rect;  // relative to the root's area
  // Controls: what is measured for the height at the given width.
  GUIContent content;
  std::optional<GUIStyle> style;
  // Groups and the content of scroll views.
  std::vector<std::unique_ptr<LayoutNode>> children;
  std::unique_ptr<LayoutNode> content_root;  // scroll views
  bool alwaysH = false, alwaysV = false;
  float barW = 15, barH = 15;

  LayoutNode* Add(std::unique_ptr<LayoutNode> n) {
    children.push_back(std::move(n));
    return children.back().get();
  }
};

// Measures and places a root's tree in `area`.
void LayoutRoot(LayoutNode& root, Rect area);

}  // namespace engine::gui
