#pragma once
// SDL events into the engine's input: touches as engine touches, the mouse as one touch (finger 0,
// left button) and as the pointer, keys and mouse buttons into the key state, typed text.
// SDL's y axis runs down from the top; the engine's runs up from the bottom, so y = height - y.
#include <cstdint>
#include <map>

#include "engine/Input.hpp"

union SDL_Event;

namespace engine::frontend {

class SdlInput {
 public:
  // Feeds one event into `input`; `width` and `height` are the window's size in pixels.
  void Feed(const SDL_Event& event, Input& input, int width, int height);
  // Releases every finger, key and button that is down (the window lost focus).
  void ReleaseAll(Input& input);

  // The engine key for an SDL key code; KeyCode::None when the engine has none.
  static KeyCode MapKey(int32_t sdlKey);

 private:
  int FreeFingerId() const;

  std::map<int64_t, int> fingers_;  // SDL finger id -> engine finger id
  bool mouseTouch_ = false;         // the left button is down as finger 0
  bool keysDown_[static_cast<int>(KeyCode::Count)] = {};
};

}  // namespace engine::frontend
