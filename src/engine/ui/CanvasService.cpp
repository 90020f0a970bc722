/*
 * Turns each frame's touches, or the left mouse button when there are none, into presses, moves
 * and releases, then passes typed keys to the focused field. A press stores its control and
 * draggable under the pointer's id, and later moves, releases and cancels look that entry up and
 * do nothing without it. Pointers run before the keyboard, so a press that changes the focus
 * decides where the same frame's text goes.
 */
#include "engine/ui/CanvasService.hpp"

#include <algorithm>

#include "engine/App.hpp"
#include "engine/gui/GuiService.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Draggable.hpp"
#include "engine/ui/GraphicRaycaster.hpp"
#include "engine/ui/InputField.hpp"
#include "engine/ui/Selectable.hpp"

namespace engine::ui {

// Null comes back only when the service is missing during a GUI pass, so callers must check for
// it.
CanvasService* CanvasService::Ensure(App& app) {
  if (auto* s = app.GetService<CanvasService>()) return s;
  if (gui::GuiService::InPass(app)) return nullptr;
  return &app.AddService<CanvasService>(app);
}

InputField* CanvasService::focused() const { return focused_.get(); }

Graphic* CanvasService::RaycastTop(Vector2 p) const {
  // Canvases in draw order; the last one drawn is on top.
  std::vector<Canvas*> canvases = app_.FindObjectsOfType<Canvas>();
  // The stable sort keeps canvases of equal order as they were found; the reverse walk below then
  // tries the later one first.
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
    auto* rc = (*it)->gameObject().GetComponent<GraphicRaycaster>();
    if (!rc || !rc->enabled() || !(*it)->isRootCanvas()) continue;
    auto hits = rc->Raycast(p);
    if (!hits.empty()) return hits.front();
  }
  return nullptr;
}

void CanvasService::Press(int id, Vector2 p) {
  Graphic* g = RaycastTop(p);
  Selectable* s = g ? g->gameObject().GetComponentInParent<Selectable>() : nullptr;
  // A control that isn't interactable counts as none, yet the press still takes the focus from
  // another field.
  if (s && !s->IsInteractable()) s = nullptr;
  Draggable* d = g ? g->gameObject().GetComponentInParent<Draggable>() : nullptr;
  if (d && !d->isActiveAndEnabled()) d = nullptr;
  pressed_[id] = Pointer{s, d, p, p, false};
  InputField* field = dynamic_cast<InputField*>(s);
  if (InputField* f = focused_.get(); f && f != field) f->DeactivateInputField();
  focused_ = field;
  if (s) s->OnSelect();
}

void CanvasService::Move(int id, Vector2 p) {
  auto it = pressed_.find(id);
  if (it == pressed_.end()) return;
  Pointer& ptr = it->second;
  Draggable* d = ptr.drag.get();
  if (!d) return;
  if (!ptr.dragging) {
    // From a start of (100, 100), a move to (106, 108) is exactly 10 pixels and stays a tap; (100,
    // 111) starts the drag, and the first onDrag gets the whole (0, 11) because `last` still
    // equals the start.
    if ((p - ptr.start).magnitude() <= Draggable::kDragThreshold) return;
    ptr.dragging = true;
    d->onBeginDrag.Invoke(ptr.start);
  }
  if (p == ptr.last) return;
  const Vector2 delta = p - ptr.last;
  ptr.last = p;
  if (Draggable* live = ptr.drag.get()) live->onDrag.Invoke(delta);
}

void CanvasService::Release(int id, Vector2 p) {
  // The release point counts as a last move, so a jump past the threshold in the final frame ends
  // as a drag, not a click.
  Move(id, p);
  auto it = pressed_.find(id);
  if (it == pressed_.end()) return;
  Pointer ptr = it->second;
  // Copied and erased before any listener runs, so the press is already over for code called from
  // here.
  pressed_.erase(it);
  if (ptr.dragging) {
    if (Draggable* d = ptr.drag.get()) d->onEndDrag.Invoke(p);
    return;
  }
  Selectable* s = ptr.control.get();
  if (!s) return;
  Graphic* g = RaycastTop(p);
  Selectable* under = g ? g->gameObject().GetComponentInParent<Selectable>() : nullptr;
  if (under == s) s->OnPointerClick();
}

void CanvasService::Cancel(int id) {
  auto it = pressed_.find(id);
  if (it == pressed_.end()) return;
  Pointer ptr = it->second;
  pressed_.erase(it);
  if (ptr.dragging)
    if (Draggable* d = ptr.drag.get()) d->onEndDrag.Invoke(ptr.last);
}

void CanvasService::OnInput() {
  Input& in = app_.input;
  if (in.touchCount() > 0) {
    for (const Touch& t : in.touches()) {
      if (t.phase == TouchPhase::Began)
        Press(t.fingerId, t.position);
      else if (t.phase == TouchPhase::Moved)
        Move(t.fingerId, t.position);
      else if (t.phase == TouchPhase::Ended)
        Release(t.fingerId, t.position);
      else if (t.phase == TouchPhase::Canceled)
        Cancel(t.fingerId);
    }
  } else {
    Vector3 m = in.mousePosition();
    if (in.GetMouseButtonDown(0)) Press(-1, {m.x, m.y});
    if (in.GetMouseButton(0)) Move(-1, {m.x, m.y});
    if (in.GetMouseButtonUp(0)) Release(-1, {m.x, m.y});
  }
  InputField* f = focused_.get();
  // The field may have ended its edit itself or been disabled since the last frame; focus is
  // dropped before any key reaches it.
  if (f && (!f->isFocused() || !f->IsInteractable())) {
    f->DeactivateInputField();
    focused_ = nullptr;
    f = nullptr;
  }
  if (f) {
    if (!in.inputString().empty()) {
      std::string typed;
      for (char ch : in.inputString()) {
        if (ch == '\b') {
          // Text gathered so far goes in first to keep the typing order: "ab\bc" types "ab",
          // removes "b", then types "c".
          f->Type(typed);
          typed.clear();
          f->Backspace();
        } else if (ch == '\n' || ch == '\r') {
          f->Type(typed);
          typed.clear();
          f->Submit();
        } else
          typed += ch;
      }
      f->Type(typed);
    }
    for (int i = in.GetKeyPresses(KeyCode::Backspace); i > 0; --i) f->Backspace();
    if (in.GetKeyDown(KeyCode::Return)) f->Submit();
  }
}

}  // namespace engine::ui
