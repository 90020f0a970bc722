#include "engine/frontend/MouseCapture.hpp"

#include <SDL.h>

#include "engine/Input.hpp"

namespace engine::frontend {

MouseCapture::~MouseCapture() {
  if (held_) SDL_SetRelativeMouseMode(SDL_FALSE);
}

void MouseCapture::Follow(bool wanted) {
  const bool want = wanted && SDL_GetKeyboardFocus() != nullptr;
  if (want == held_) return;
  // Without relative mode (some X servers) SDL warps the hidden pointer instead; both report xrel/yrel.
  SDL_SetRelativeMouseMode(want ? SDL_TRUE : SDL_FALSE);
  held_ = want;
}

bool MouseCapture::Feed(const SDL_Event& e, Input& input) {
  if (!held_) return false;
  switch (e.type) {
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
      // SDL's y runs down; the engine's look axis runs up.
      input.FeedMouseMotion({static_cast<float>(e.motion.xrel), -static_cast<float>(e.motion.yrel)});
      return true;
    case SDL_MOUSEBUTTONDOWN: {
      if (e.button.which == SDL_TOUCH_MOUSEID) return false;
      const int button = e.button.button == SDL_BUTTON_LEFT     ? 0
                         : e.button.button == SDL_BUTTON_RIGHT  ? 1
                         : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                : e.button.button - 1;
      if (button >= 0 && button <= 6) input.FeedMouseButton(button, true);
      return true;
    }
    default:
      // Releases go the usual way too, so that a finger or button pressed before the capture ends.
      return false;
  }
}

}  // namespace engine::frontend
