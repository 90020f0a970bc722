#pragma once
// A canvas element that reports pointer drags (a turning preview, a scrolled strip): a press on
// its graphics or its children's that then moves more than kDragThreshold pixels starts a drag;
// each frame the pointer moves, `onDrag` hears the movement in screen pixels (x right, y up); the
// release or a cancelled touch ends it. A press that became a drag clicks nothing on release.
#include "engine/Component.hpp"
#include "engine/Math.hpp"
#include "engine/ui/UIEvent.hpp"

namespace engine::ui {

class Draggable : public Component {
 public:
  // Pixels a press moves before it counts as a drag, so that a tap with a shaky finger still taps.
  static constexpr float kDragThreshold = 10.0f;

  UIEvent<Vector2> onBeginDrag;  // where the drag started (screen pixels)
  UIEvent<Vector2> onDrag;       // the movement since the last report
  UIEvent<Vector2> onEndDrag;    // where it ended

  Component* CopyTo(GameObject& target) const override { return CopyAs(*this, target); }
};

}  // namespace engine::ui
