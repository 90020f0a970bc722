#pragma once
// Pointer and keyboard input for the canvas controls of one App, run at the frame's input phase:
// a press on a control (the topmost raycast hit of any canvas with a raycaster) selects it; a
// release over the same control clicks it. A press that moves on a Draggable element drags it
// instead (no click then). Touches are taken one by one by finger; the mouse's left button counts
// only in frames without touches (a frontend reports it as a touch as well). Typed text goes to the
// focused input field; a press elsewhere ends its edit.
#include <unordered_map>

#include "engine/AppService.hpp"
#include "engine/Math.hpp"
#include "engine/Object.hpp"

namespace engine {
class App;
}

namespace engine::ui {

class Selectable;
class InputField;
class Graphic;
class Draggable;

class CanvasService : public AppService {
 public:
  explicit CanvasService(App& app) : app_(app) {}
  // The App's canvas service, added when missing (never inside a GUI pass, where adding a
  // service would disturb the frame's service loop; the frame after then adds it).
  static CanvasService* Ensure(App& app);

  void OnInput() override;
  // The topmost graphic of every live canvas under a screen point, or null.
  Graphic* RaycastTop(Vector2 screenPoint) const;
  InputField* focused() const;

 private:
  struct Pointer {
    Ref<Selectable> control;  // what the press selected
    Ref<Draggable> drag;      // what it may drag
    Vector2 start, last;
    bool dragging = false;
  };
  void Press(int id, Vector2 p);
  void Move(int id, Vector2 p);
  void Release(int id, Vector2 p);
  void Cancel(int id);
  App& app_;
  std::unordered_map<int, Pointer> pressed_;
  Ref<InputField> focused_;
};

}  // namespace engine::ui
