#pragma once
// The immediate-mode GUI of one App: its passes, input events, state and draw list. Added to an
// App with Install (or on first use); GUI, GUILayout and GUIUtility reach it through the current App.
//
// Passes (OnDraw, frame phase 8): for every input event of the frame, a layout pass and then the
// event's pass; then a layout pass and the repaint pass. Each pass calls OnGUI on every live
// component (App::RunGuiPass). Input events come from the App's input at the input phase (the
// mouse's left button; in frames without mouse activity the first touch), and from Queue* for
// tests. With several fingers down, the finger that pressed a control is the pointer until it
// lifts; a finger whose press took none (one on the touch HUD's stick) leaves the pointer to the
// next finger. At the start of every pass, and before each component's OnGUI, the skin, colours,
// enabled flag, depth and matrix are reset.
//
// Paint order of the repaint list: by GUI depth (higher depth first, i.e. further back); within a
// depth the controls outside windows first, then the windows in call order. A pointer press goes
// to what the previous repaint showed topmost under it: a window (its controls or its free area)
// or the controls outside windows, whichever control or window frame was painted last there;
// labels, boxes and pictures let presses through.
//
// Keyboard: a press that no text field takes clears the keyboard focus. While a text field that
// the last repaint showed has the focus, the App's keyboard is captured (Input::SetKeyboardCaptured)
// so that the game does not also act on the keys typed into it.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/AppService.hpp"
#include "engine/gui/DrawCommand.hpp"
#include "engine/gui/GUISkin.hpp"
#include "engine/gui/GuiBackend.hpp"
#include "engine/gui/GuiEvent.hpp"

namespace engine {
class App;
}

namespace engine::gui {

struct LayoutNode;

class GuiService : public AppService {
 public:
  explicit GuiService(App& app);
  ~GuiService() override;

  // Adds the GUI to `app` (once) with this backend (null: keep what it has; a new service
  // starts with no backend, i.e. nothing is recorded or drawn).
  static GuiService& Install(App& app, std::shared_ptr<GuiBackend> backend = nullptr);
  // The current App's GUI, added when missing.
  static GuiService& Current();
  static bool InPass(App& app);

  void SetBackend(std::shared_ptr<GuiBackend> backend) { backend_ = std::move(backend); }
  GuiBackend* backend() const { return backend_.get(); }

  void OnInput() override;
  void OnDraw() override;

  // Events for the next frame's passes (GUI coordinates), after the ones from the App's input.
  void QueueEvent(GuiEvent e) { queued_.push_back(std::move(e)); }
  // Whether the App's input is turned into events (on by default; tests that queue their own
  // events may turn it off).
  void SetReadAppInput(bool on) { readInput_ = on; }

  // The last repaint pass's commands in paint order.
  const DrawList& lastRepaint() const { return lastRepaint_; }
  // Runs the passes now for the events queued so far (tests drive passes without a whole frame).
  void RunPasses();

  // ---- state used by GUI, GUILayout and GUIUtility ----
  struct ClipFrame {
    Rect clip;       // absolute
    Vector2 origin;  // absolute position of local (0, 0)
  };
  struct WindowFrame {
    int id;
    int key;  // index of this window among the pass's windows
    Rect rect;
    size_t segment;  // index into segments_
  };
  struct Segment {  // a run of commands that paints together
    int depth;
    bool window;
    DrawList commands;
    int windowKey = -1;
  };

  App& app() const { return app_; }
  const GuiEvent& event() const { return event_; }
  GuiEvent& mutableEvent() { return event_; }
  bool layoutPass() const { return event_.type == EventType::Layout; }
  bool repaintPass() const { return event_.type == EventType::Repaint; }
  void UseEvent() {
    if (event_.type != EventType::Repaint && event_.type != EventType::Layout) event_.type = EventType::Used;
  }

  int NextControlId(bool keyboard);
  // Absolute rectangle of a local one, and the pointer in the same (pre-matrix) space.
  Rect ToAbsolute(Rect local) const;
  Vector2 PointerAbsolute() const;
  const Rect& currentClip() const { return clips_.back().clip; }
  // Whether a press at the pointer may reach a control here (window order and clip).
  bool PointerReachesHere() const;
  void PushClip(Rect absoluteClip, Vector2 absoluteOrigin);
  // A clip inside the screen only (windows ignore the groups they are called in).
  void PushClipAbsolute(Rect absoluteClip, Vector2 absoluteOrigin);
  Vector2 currentOrigin() const { return clips_.back().origin; }
  void PopClip();
  void Emit(DrawCommand c);
  ResolvedStyle Resolve(const GUIStyle& style, bool hover, bool active, bool on, bool focused) const;

  // GUI globals (reset each pass).
  std::shared_ptr<const GUISkin> skin;
  Color color = Color::white();
  Color backgroundColor = Color::white();
  Color contentColor = Color::white();
  bool enabled = true;
  bool changed = false;
  int depth = 0;
  GuiMatrix matrix;

  // Control state (kept across passes and frames).
  int hotControl = 0;
  int keyboardControl = 0;
  float dragOffset = 0;
  std::string nextControlName;
  std::string pendingFocus;
  std::unordered_map<std::string, int> names, lastNames;

  // Windows of this pass and of the last repaint (for pointer routing).
  std::vector<WindowFrame> windowStack;
  int windowCount = 0;
  struct WindowHit {
    int key;
    Rect rect;
  };
  std::vector<WindowHit> lastWindows;  // in paint order
  struct PressTarget {                 // a control or window frame of the last repaint
    int windowKey;                     // -1: outside windows
    Rect rect;                         // absolute, inside its clip, before the matrix
    GuiMatrix matrix;
  };
  std::vector<PressTarget> lastTargets;  // in paint order
  bool keyboardClaimed = false;          // a text field took this pass's press
  bool focusedFieldShown = false;        // a text field with the focus was in this repaint
  int pointerWindow = -2;                // window key the pointer press belongs to; -1 none

  // Layout: roots by key (-1 the screen, else the window key), built in the layout pass.
  std::unordered_map<int, std::unique_ptr<LayoutNode>> layoutRoots;
  struct LayoutCursor {
    LayoutNode* group;
    size_t next;
  };
  std::vector<LayoutCursor> layoutStack;
  LayoutNode* BeginLayoutRoot(int key, Rect area, const GUIStyle* style);
  void EndLayoutRoot();

  // Scroll views being drawn.
  struct ScrollFrame {
    Rect clip;
    Vector2 scroll;
    Rect view;
  };
  std::vector<ScrollFrame> scrollStack;

 private:
  void RunPass(const GuiEvent& e);
  static bool TakesPresses(DrawKind kind);
  void AssemblePaint();
  void EventsFromInput();
  // The next segment of this pass: a reused one (its command buffer keeps its capacity) or a new one.
  Segment& NewSegment(int depth, bool window, int windowKey);
  Segment& LastSegment() { return segments_[segmentCount_ - 1]; }

  App& app_;
  std::shared_ptr<GuiBackend> backend_;
  std::vector<GuiEvent> fromInput_, queued_, passEvents_;
  GuiEvent event_;
  bool inPass_ = false;
  bool readInput_ = true;
  int controlCounter_ = 0;
  std::vector<ClipFrame> clips_;
  // Buffers kept across passes so that a steady frame allocates nothing: segments_[0, segmentCount_)
  // are this pass's; the layout roots a layout pass used; the paint order.
  std::vector<Segment> segments_;
  size_t segmentCount_ = 0;
  std::vector<int> usedRoots_;
  std::vector<size_t> order_;
  DrawList lastRepaint_;
  // Pointer tracking for events from the App's input.
  bool pointerDown_ = false;
  int pointerFinger_ = 0;  // the touch that is the pointer while pressed
  Vector2 lastPointer_;
  bool focusedFieldWasShown_ = false;
};

}  // namespace engine::gui
