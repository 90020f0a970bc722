#pragma once
// The held pointer (Screen::cursorLocked): SDL's relative mouse mode while the game asks for it
// and the window has the keyboard focus. While held, mouse motion reaches the engine as look
// motion only and the buttons as buttons only (no pointer position, no mouse-as-finger), so a
// click fires instead of pressing whatever lies under a hidden pointer. Released, every event
// goes the ordinary way.
union SDL_Event;

namespace engine {
class Input;
}

namespace engine::frontend {

class MouseCapture {
 public:
  ~MouseCapture();
  // Takes or gives back the pointer to match `wanted` (once a frame, before the events).
  void Follow(bool wanted);
  // Handles the event itself while the pointer is held; false: not taken, feed it the usual way.
  bool Feed(const SDL_Event& event, Input& input);
  bool held() const { return held_; }

 private:
  bool held_ = false;
};

}  // namespace engine::frontend
