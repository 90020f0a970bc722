#pragma once
// SDL events into the engine's input: every touch-screen finger as an engine touch of its own
// (several at once), the mouse as one more touch while its left button is down (finger 0 when
// free) and as the pointer, keys and mouse buttons into the key state (with the system's repeats),
// typed text. Window points map to the picture through the letterbox (SDL's y runs down from the
// top, the engine's up from the bottom).
#include <cstdint>
#include <map>
#include <utility>

#include "engine/Input.hpp"
#include "engine/frontend/Letterbox.hpp"

union SDL_Event;

namespace engine::frontend {

class SdlInput {
 public:
  // Feeds one event into `input`; `windowW` x `windowH` is the window's size, `box` where the
  // picture lies in it.
  void Feed(const SDL_Event& event, Input& input, int windowW, int windowH, const Letterbox& box);
  // Releases every finger, key and button that is down (the window lost focus).
  void ReleaseAll(Input& input);

  // The engine key for an SDL key code; KeyCode::None when the engine has none.
  static KeyCode MapKey(int32_t sdlKey);

 private:
  int FreeFingerId() const;

  std::map<std::pair<int64_t, int64_t>, int> fingers_;  // SDL (touch device, finger) -> engine finger id
  bool mouseTouch_ = false;                             // the left button is down as finger `mouseFinger_`
  int mouseFinger_ = 0;
  bool keysDown_[static_cast<int>(KeyCode::Count)] = {};
};

}  // namespace engine::frontend
