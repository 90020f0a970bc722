/*
 * Turns the App's mouse, touch and key state into GUI events and replays the components' OnGUI for
 * each one, ending in a repaint whose commands go to the backend. OnInput fills the event list and
 * OnDraw consumes it, with a layout pass before each event or repaint pass so that the layout tree
 * exists when controls ask for their place. During a pass, controls draw ids, clips and resolved
 * styles from the shared state here and emit commands into segments. The sorted segments become
 * the last repaint, which also decides where the next press lands.
 */
#include "engine/gui/GuiService.hpp"

#include <algorithm>

#include "engine/App.hpp"
#include "engine/gui/LayoutNode.hpp"
#include "engine/gui/StringPool.hpp"

namespace engine::gui {

GuiService::GuiService(App& app) : skin(GUISkin::DefaultShared()), app_(app) {
  // Calls made before the first pass (the frame that installs the GUI lazily) find a screen clip.
  clips_.assign(1,
                ClipFrame{Rect(0, 0, static_cast<float>(app.screen.width()), static_cast<float>(app.screen.height())),
                          Vector2{0, 0}});
}
GuiService::~GuiService() = default;

GuiService& GuiService::Install(App& app, std::shared_ptr<GuiBackend> backend) {
  GuiService* s = app.GetService<GuiService>();
  if (!s) {
    s = &app.AddService<GuiService>(app);
    app.SetGuiDriven(true);
  }
  if (backend) s->SetBackend(std::move(backend));
  return *s;
}

GuiService& GuiService::Current() { return Install(App::Current()); }

// Looks the service up without installing it, so asking does not switch the App to GUI-driven
// mode.
bool GuiService::InPass(App& app) {
  auto* s = app.GetService<GuiService>();
  return s && s->inPass_;
}

// ---- input ----

void GuiService::OnInput() {
  // Both values date from the previous frame's passes. Requiring the field to have been shown
  // releases the keyboard when a focused field stops being drawn, even though keyboardControl
  // still holds its id.
  app_.input.SetKeyboardCaptured(keyboardControl != 0 && focusedFieldWasShown_);
  if (readInput_) EventsFromInput();
}

void GuiService::EventsFromInput() {
  const Input& in = app_.input;
  float h = static_cast<float>(app_.screen.height());
  // Input has y pointing up and the GUI has it pointing down: on a screen 600 high, y 590 becomes
  // 10.
  auto gui = [h](Vector2 p) { return Vector2{p.x, h - p.y}; };
  bool mouseActive = in.GetMouseButton(0) || in.GetMouseButtonDown(0) || in.GetMouseButtonUp(0);
  // Down is handled before up, so a press and release within one frame still yield MouseDown then
  // MouseUp. Movement in the frame of the press gives no drag, and drags or releases without a
  // recorded press are dropped. lastPointer_ changes last because the drag delta is measured from
  // it.
  auto pointer = [&](bool down, bool up, bool held, Vector2 p) {
    if (down) {
      fromInput_.push_back({EventType::MouseDown, p, {}, KeyCode::None, {}});
      pointerDown_ = true;
    } else if (held && pointerDown_ && !(p == lastPointer_)) {
      fromInput_.push_back({EventType::MouseDrag, p, p - lastPointer_, KeyCode::None, {}});
    }
    if (up && pointerDown_) {
      fromInput_.push_back({EventType::MouseUp, p, {}, KeyCode::None, {}});
      pointerDown_ = false;
    }
    lastPointer_ = p;
  };
  if (mouseActive || in.touchCount() == 0) {
    Vector3 m = in.mousePosition();
    pointer(in.GetMouseButtonDown(0), in.GetMouseButtonUp(0), in.GetMouseButton(0), gui({m.x, m.y}));
  } else {
    // One finger at a time is the GUI's pointer: the one that went down while none was, followed
    // by its id until it lifts, so another finger neither moves nor releases its press.
    // A finger whose press took no control (it holds the move stick) frees the pointer for the next.
    if (pointerDown_ && hotControl == 0) pointer(false, true, false, lastPointer_);
    // While pressed, only the touch with the remembered id matches; otherwise only one that begins
    // this frame does. A finger already resting on the screen therefore cannot become the pointer
    // midway.
    const Touch* t = nullptr;
    for (const Touch& c : in.touches())
      if (pointerDown_ ? c.fingerId == pointerFinger_ : c.phase == TouchPhase::Began) {
        t = &c;
        break;
      }
    if (t) {
      if (t->phase == TouchPhase::Began) pointerFinger_ = t->fingerId;
      pointer(t->phase == TouchPhase::Began, t->phase == TouchPhase::Ended || t->phase == TouchPhase::Canceled,
              t->phase == TouchPhase::Moved || t->phase == TouchPhase::Stationary, gui(t->position));
    } else if (pointerDown_) {
      pointer(false, true, false, lastPointer_);  // its finger is gone without an end
    }
  }
  if (in.mouseScrollDelta().y != 0) {
    Vector3 m = in.mousePosition();
    // Wheel up scrolls the view's contents down (towards the start).
    fromInput_.push_back({EventType::ScrollWheel, gui({m.x, m.y}), {0, -in.mouseScrollDelta().y}, KeyCode::None, {}});
  }
  // Editing keys repeat while held, as typed letters do; the others act once a press.
  for (KeyCode k : {KeyCode::Backspace, KeyCode::Delete, KeyCode::LeftArrow, KeyCode::RightArrow})
    for (int i = in.GetKeyPressesRaw(k); i > 0; --i)
      fromInput_.push_back({EventType::KeyDown, lastPointer_, {}, k, {}});
  for (KeyCode k : {KeyCode::Return, KeyCode::Escape, KeyCode::Tab})
    if (in.GetKeyDownRaw(k)) fromInput_.push_back({EventType::KeyDown, lastPointer_, {}, k, {}});
  const std::string& typed = in.inputString();
  for (size_t i = 0; i < typed.size();) {
    unsigned char c = static_cast<unsigned char>(typed[i]);
    // The lead byte gives the length of the UTF-8 character: 0xC3 >> 5 is 6, so two bytes; 0xE2 >>
    // 4 is 14, so three; 0xF0 >> 3 is 30, so four. A stray continuation byte counts as one, so the
    // loop still advances, and substr cuts a sequence truncated at the end of the text.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    std::string ch = typed.substr(i, n);
    i += n;
    // Editing characters in the text (an on-screen keyboard types them) act as their keys.
    if (ch == "\b")
      fromInput_.push_back({EventType::KeyDown, lastPointer_, {}, KeyCode::Backspace, {}});
    else if (ch == "\n" || ch == "\r")
      fromInput_.push_back({EventType::KeyDown, lastPointer_, {}, KeyCode::Return, {}});
    else
      fromInput_.push_back({EventType::KeyDown, lastPointer_, {}, KeyCode::None, ch});
  }
}

// ---- passes ----

void GuiService::OnDraw() { RunPasses(); }

// A click is two events, so it costs six passes: layout and MouseDown, layout and MouseUp, layout
// and repaint. Both sources are emptied before the first pass, so an event queued from inside
// OnGUI waits for the next call.
void GuiService::RunPasses() {
  // The two buffers trade places, so both keep their capacity.
  std::vector<GuiEvent>& events = passEvents_;
  // Clearing before the swap matters: the old events would otherwise land in fromInput_ and be
  // handled again next frame.
  events.clear();
  events.swap(fromInput_);
  for (auto& e : queued_) events.push_back(std::move(e));
  queued_.clear();
  for (const GuiEvent& e : events) {
    GuiEvent layout = e;
    layout.type = EventType::Layout;
    RunPass(layout);
    RunPass(e);
  }
  GuiEvent layout;
  layout.type = EventType::Layout;
  layout.mousePosition = lastPointer_;
  RunPass(layout);
  GuiEvent repaint;
  repaint.type = EventType::Repaint;
  // Queued events do not move lastPointer_, so the repaint takes the last event's position to show
  // hover where that event happened.
  repaint.mousePosition = events.empty() ? lastPointer_ : events.back().mousePosition;
  RunPass(repaint);
}

void GuiService::RunPass(const GuiEvent& e) {
  event_ = e;
  skin = GUISkin::DefaultShared();
  color = backgroundColor = contentColor = Color::white();
  enabled = true;
  changed = false;
  depth = 0;
  matrix = GuiMatrix{};
  // Ids restart in each pass, so hotControl and keyboardControl find their control again only
  // while OnGUI makes the same control calls in the same order.
  controlCounter_ = 0;
  windowCount = 0;
  windowStack.clear();
  scrollStack.clear();
  nextControlName.clear();
  // lastNames now holds the names of the pass just before this one, whatever its type, and names
  // is refilled as controls take their ids.
  lastNames.swap(names);
  names.clear();
  segmentCount_ = 0;
  float w = static_cast<float>(app_.screen.width()), h = static_cast<float>(app_.screen.height());
  clips_.assign(1, ClipFrame{Rect(0, 0, w, h), Vector2{0, 0}});
  if (e.type == EventType::Layout) usedRoots_.clear();
  layoutStack.clear();

  // Which window a press belongs to: that of the topmost control or window frame of the last
  // repaint under the pointer.
  pointerWindow = -1;
  keyboardClaimed = false;
  if (e.type == EventType::Repaint) focusedFieldShown = false;
  // Targets are searched from the last painted backwards, so the topmost wins. The inverse matrix
  // brings the pointer into the space in which the target's rectangle was stored. With no hit the
  // key stays -1, and the press can reach only controls outside windows.
  if (e.type == EventType::MouseDown || e.type == EventType::ScrollWheel) {
    for (auto it = lastTargets.rbegin(); it != lastTargets.rend(); ++it)
      if (it->rect.Contains(it->matrix.Inverse().Apply(e.mousePosition))) {
        pointerWindow = it->windowKey;
        break;
      }
  } else {
    pointerWindow = -2;  // drags and releases go to the hot control wherever it is
  }

  // Needed before the components run: it puts the screen's root at the bottom of the layout stack.
  BeginLayoutRoot(-1, Rect(0, 0, w, h), nullptr);
  inPass_ = true;
  // Each component's OnGUI starts from the default skin, colours, enabled flag, depth and
  // matrix, whatever the one before it left set.
  app_.RunGuiPass([this](engine::Component&) {
    skin = GUISkin::DefaultShared();
    color = backgroundColor = contentColor = Color::white();
    enabled = true;
    depth = 0;
    matrix = GuiMatrix{};
  });
  inPass_ = false;
  layoutStack.clear();

  if (e.type == EventType::Layout) {
    // Roots this pass did not begin (a window no longer drawn) go.
    std::erase_if(layoutRoots, [this](const auto& entry) {
      return std::find(usedRoots_.begin(), usedRoots_.end(), entry.first) == usedRoots_.end();
    });
    // Layout waits until the components have run because a group's size depends on children added
    // later. The screen's root gets the full screen, while a window's root uses the rectangle
    // stored on its node.
    for (auto& [key, root] : layoutRoots) {
      Rect area = key == -1 ? Rect(0, 0, w, h) : root->rect;
      LayoutRoot(*root, area);
    }
  }
  // AssemblePaint must come first, as it fills the list handed over here. Passes of other types
  // report an empty list.
  if (e.type == EventType::Repaint) {
    AssemblePaint();
    if (backend_) backend_->OnPass(EventType::Repaint, lastRepaint_);
  } else if (backend_) {
    DrawList none;
    backend_->OnPass(e.type, none);
  }
  // These resets follow the components' calls, so the hot control can still recognise its release
  // and a text field has had its chance to claim the press.
  if (e.type == EventType::MouseUp) hotControl = 0;                             // a release always ends a press
  if (e.type == EventType::MouseDown && !keyboardClaimed) keyboardControl = 0;  // a press elsewhere
  if (e.type == EventType::Repaint) focusedFieldWasShown_ = focusedFieldShown && keyboardControl != 0;
}

void GuiService::AssemblePaint() {
  // Deeper segments first; at equal depth loose controls, then windows, each in call order (the
  // index breaks ties: a stable sort without stable_sort's scratch buffer).
  std::vector<size_t>& order = order_;
  order.resize(segmentCount_);
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // For example, a window at depth 0, a loose run at depth 0 and a loose run at depth 3, emitted
  // in that order, paint as 2, 1, 0.
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const Segment& x = segments_[a];
    const Segment& y = segments_[b];
    if (x.depth != y.depth) return x.depth > y.depth;
    if (x.window != y.window) return !x.window;
    return a < b;
  });
  lastRepaint_.clear();
  lastWindows.clear();
  lastTargets.clear();
  for (size_t i : order) {
    for (auto& c : segments_[i].commands) {
      if (c.kind == DrawKind::Window) lastWindows.push_back({c.controlId, c.rect});
      if (TakesPresses(c.kind)) {
        // Only the visible part takes presses: a button from x 90 to 130 in a clip ending at 100
        // is a target from 90 to 100. One clipped away entirely is no target.
        float x0 = std::max(c.rect.x, c.clip.x), y0 = std::max(c.rect.y, c.clip.y);
        float x1 = std::min(c.rect.xMax(), c.clip.xMax()), y1 = std::min(c.rect.yMax(), c.clip.yMax());
        if (x1 > x0 && y1 > y0)
          lastTargets.push_back({segments_[i].windowKey, Rect(x0, y0, x1 - x0, y1 - y0), c.matrix});
      }
      // Moving the command empties it, so this has to stay after the uses of c above.
      lastRepaint_.push_back(std::move(c));
    }
    segments_[i].commands.clear();
  }
  segmentCount_ = 0;
}

bool GuiService::TakesPresses(DrawKind kind) {
  switch (kind) {
    case DrawKind::Window:
    case DrawKind::Button:
    case DrawKind::TextField:
    case DrawKind::Slider:
    case DrawKind::SliderThumb:
    case DrawKind::Toggle:
    case DrawKind::ScrollViewBegin:
    case DrawKind::ScrollbarTrack:
    case DrawKind::ScrollbarThumb:
      return true;
    default:
      return false;
  }
}

// ---- state helpers ----

int GuiService::NextControlId(bool keyboard) {
  // The first id is 1, which leaves 0 to mean that no control is hot or focused.
  int id = ++controlCounter_;
  if (!nextControlName.empty()) {
    names[nextControlName] = id;
    // A pending focus survives across passes until a keyboard control of that name appears.
    // Another kind of control with the name uses up the name but leaves the request waiting.
    if (keyboard && pendingFocus == nextControlName) {
      keyboardControl = id;
      pendingFocus.clear();
    }
    nextControlName.clear();
  }
  return id;
}

// With the origin at (100, 50), a local position (10, 20) becomes (110, 70); the size is unchanged
// and no clipping is applied.
Rect GuiService::ToAbsolute(Rect local) const {
  Vector2 o = clips_.back().origin;
  return {local.x + o.x, local.y + o.y, local.width, local.height};
}

Vector2 GuiService::PointerAbsolute() const { return matrix.Inverse().Apply(event_.mousePosition); }

// The pointer must be inside the current clip, and a press or wheel event must also belong to the
// window being drawn, or to none when outside windows. The value -2 lifts the window test but not
// the clip test.
bool GuiService::PointerReachesHere() const {
  if (!currentClip().Contains(PointerAbsolute())) return false;
  if (pointerWindow == -2) return true;
  int here = windowStack.empty() ? -1 : windowStack.back().key;
  return pointerWindow == here;
}

// The new clip is cut to its parent, so nested groups can only shrink the visible area. If the two
// do not meet, say 0 to 100 against 120 to 150, the width becomes 0 instead of -20. The origin is
// kept as given, so clipping does not shift the contents.
void GuiService::PushClip(Rect clip, Vector2 origin) {
  const Rect& c = clips_.back().clip;
  float x0 = std::max(c.x, clip.x), y0 = std::max(c.y, clip.y);
  float x1 = std::min(c.xMax(), clip.xMax()), y1 = std::min(c.yMax(), clip.yMax());
  clips_.push_back({Rect(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)), origin});
}

void GuiService::PushClipAbsolute(Rect clip, Vector2 origin) {
  const Rect& c = clips_.front().clip;
  float x0 = std::max(c.x, clip.x), y0 = std::max(c.y, clip.y);
  float x1 = std::min(c.xMax(), clip.xMax()), y1 = std::min(c.yMax(), clip.yMax());
  clips_.push_back({Rect(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)), origin});
}

void GuiService::PopClip() {
  // The screen's frame stays at the bottom, because currentClip and currentOrigin read the back
  // without checking for an empty stack.
  if (clips_.size() > 1) clips_.pop_back();
}

void GuiService::Emit(DrawCommand c) {
  if (event_.type != EventType::Repaint) return;
  c.clip = currentClip();
  c.depth = depth;
  c.matrix = matrix;
  c.windowId = windowStack.empty() ? -1 : windowStack.back().id;
  if (c.kind == DrawKind::Window) {
    NewSegment(depth, true, windowStack.empty() ? -1 : windowStack.back().key);
    // The window remembers its segment by index, so its later controls join it even after other
    // segments were added.
    if (!windowStack.empty()) windowStack.back().segment = segmentCount_ - 1;
  } else if (windowStack.empty()) {
    // Loose commands share a segment while the depth holds and no window intervenes: depths 0, 0,
    // 1, 0 make three segments.
    if (segmentCount_ == 0 || LastSegment().window || LastSegment().depth != depth) NewSegment(depth, false, -1);
  }
  size_t target = windowStack.empty() ? segmentCount_ - 1 : windowStack.back().segment;
  if (target >= segmentCount_) {
    NewSegment(depth, !windowStack.empty(), windowStack.empty() ? -1 : windowStack.back().key);
    target = segmentCount_ - 1;
  }
  segments_[target].commands.push_back(std::move(c));
}

GuiService::Segment& GuiService::NewSegment(int depth, bool window, int windowKey) {
  // Growing the vector invalidates references to segments, so a returned reference is good only
  // until the next call.
  if (segmentCount_ == segments_.size()) segments_.emplace_back();
  Segment& s = segments_[segmentCount_++];
  s.depth = depth;
  s.window = window;
  s.windowKey = windowKey;
  s.commands.clear();
  return s;
}

// Later matches override earlier ones, so active beats hover, and hover beats focused. A state
// counts only if it has its own background; a hover state that sets just a text colour is ignored.
ResolvedStyle GuiService::Resolve(const GUIStyle& style, bool hover, bool active, bool on, bool focused) const {
  const GUIStyleState* st = &style.normal;
  if (on) {
    st = &style.onNormal;
    if (hover && style.onHover.background) st = &style.onHover;
    if (active && style.onActive.background) st = &style.onActive;
    // An on state with no background and the default black text is taken as not set up, and the
    // normal look is used.
    if (!st->background && st->textColor == Color::black() && !style.onNormal.background) st = &style.normal;
  } else {
    if (focused && style.focused.background) st = &style.focused;
    if (hover && style.hover.background) st = &style.hover;
    if (active && style.active.background) st = &style.active;
  }
  ResolvedStyle r;
  r.name = StringPool::Intern(style.name);
  std::shared_ptr<const Font> font = style.font ? style.font : (skin && skin->font ? skin->font : Font::Default());
  r.fontName = StringPool::Intern(font->name);
  r.fontPath = font->PathFor(style.fontStyle);
  r.fontSize = style.ResolvedFontSize();
  r.fontStyle = style.fontStyle;
  r.alignment = style.alignment;
  r.textColor = st->textColor * contentColor;
  r.background = st->background;
  // The tint is already multiplied in here; backgroundTint carries it separately. Without a
  // background the colour is clear, so the tint alone paints nothing.
  r.backgroundColor = st->background ? st->background->color * backgroundColor : Color::clear();
  r.backgroundTint = backgroundColor;
  r.padding = style.padding;
  r.border = style.border;
  r.wordWrap = style.wordWrap;
  r.richText = style.richText;
  r.contentOffset = style.contentOffset;
  return r;
}

// ---- layout roots ----

LayoutNode* GuiService::BeginLayoutRoot(int key, Rect area, const GUIStyle* style) {
  LayoutNode* root = nullptr;
  if (event_.type == EventType::Layout) {
    // A root of the last layout pass is reset and reused: a steady layout pass allocates no root.
    std::unique_ptr<LayoutNode>& node = layoutRoots[key];
    if (node) {
      // The children are destroyed, but their vector is moved out and back so that its capacity
      // outlives the reset of the node.
      std::vector<std::unique_ptr<LayoutNode>> children = std::move(node->children);
      children.clear();
      *node = LayoutNode();
      node->children = std::move(children);
    } else {
      node = std::make_unique<LayoutNode>();
    }
    node->kind = LayoutNode::Kind::Group;
    node->vertical = true;
    node->rect = area;
    if (style) node->padding = style->padding;
    root = node.get();
    usedRoots_.push_back(key);
  } else {
    // Outside a layout pass the tree is only read. An unknown key pushes a null group, which keeps
    // the stack balanced for EndLayoutRoot.
    auto it = layoutRoots.find(key);
    if (it != layoutRoots.end()) root = it->second.get();
  }
  layoutStack.push_back({root, 0});
  return root;
}

void GuiService::EndLayoutRoot() {
  if (!layoutStack.empty()) layoutStack.pop_back();
}

}  // namespace engine::gui
