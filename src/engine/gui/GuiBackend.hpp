#pragma once
// Where the GUI's passes go. The GUI service hands every finished pass to its backend: the
// recorder keeps the repaint list for tests, the window frontend draws it. Passes of one frame:
// for every input event a layout pass then that event's pass, then a layout pass and the repaint
// pass (see GuiService.hpp).
#include "engine/gui/DrawCommand.hpp"

namespace engine::gui {

enum class EventType { Layout, Repaint, MouseDown, MouseUp, MouseDrag, KeyDown, ScrollWheel, Ignore, Used };

class GuiBackend {
 public:
  virtual ~GuiBackend() = default;
  // One pass finished; `commands` are in paint order (only the repaint pass's list is complete;
  // event passes record what was hit-tested).
  virtual void OnPass(EventType type, const DrawList& commands) = 0;
};

}  // namespace engine::gui
