/*
 * Translates SDL events into calls on the engine's Input, flipping y because SDL counts from the
 * top and the engine from the bottom. The left mouse button also acts as a finger, sharing its ids
 * with the real fingers in fingers_. Feed records what is held in keysDown_, fingers_ and
 * mouseTouch_, and ReleaseAll uses those records to let everything go.
 */
#include "engine/frontend/SdlInput.hpp"

#include <SDL.h>

namespace engine::frontend {

namespace {
constexpr int kMouseFinger = 0;
}

KeyCode SdlInput::MapKey(int32_t k) {
  // Printable ASCII keeps its code (SDL reports letters in lower case, as the engine's codes are).
  if (k >= 32 && k <= 126) return static_cast<KeyCode>(k);
  // Delete is code 127, just past the printable range, so it is handled here.
  switch (k) {
    case SDLK_BACKSPACE:
      return KeyCode::Backspace;
    case SDLK_TAB:
      return KeyCode::Tab;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return KeyCode::Return;
    case SDLK_ESCAPE:
      return KeyCode::Escape;
    case SDLK_DELETE:
      return KeyCode::Delete;
    case SDLK_UP:
      return KeyCode::UpArrow;
    case SDLK_DOWN:
      return KeyCode::DownArrow;
    case SDLK_RIGHT:
      return KeyCode::RightArrow;
    case SDLK_LEFT:
      return KeyCode::LeftArrow;
    case SDLK_RSHIFT:
      return KeyCode::RightShift;
    case SDLK_LSHIFT:
      return KeyCode::LeftShift;
    case SDLK_RCTRL:
      return KeyCode::RightControl;
    case SDLK_LCTRL:
      return KeyCode::LeftControl;
    case SDLK_RALT:
      return KeyCode::RightAlt;
    case SDLK_LALT:
      return KeyCode::LeftAlt;
    default:
      break;
  }
  // SDL numbers F1 to F12 consecutively, so F5 becomes the engine's F1 plus 4.
  if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (k - SDLK_F1));
  return KeyCode::None;
}

// Returns the lowest id that neither the mouse nor a finger holds: with 0 and 2 in use it gives 1.
// The held ids are finite, so the loop ends.
int SdlInput::FreeFingerId() const {
  for (int id = 0;; ++id) {
    bool used = mouseTouch_ && id == kMouseFinger;
    for (const auto& [sdl, engineId] : fingers_) used = used || engineId == id;
    if (!used) return id;
  }
}

void SdlInput::Feed(const SDL_Event& e, Input& input, int width, int height) {
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      KeyCode k = MapKey(e.key.keysym.sym);
      if (k == KeyCode::None) break;
      bool down = e.type == SDL_KEYDOWN;
      // Kept so that ReleaseAll knows which keys still need a release.
      keysDown_[static_cast<int>(k)] = down;
      input.FeedKey(k, down);
      break;
    }
    case SDL_TEXTINPUT:
      input.FeedText(e.text.text);
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;  // SDL's copy of a finger: the finger itself counts
      // In a window 720 high, SDL's y of 100 becomes 620.
      input.FeedMousePosition({static_cast<float>(e.motion.x), h - static_cast<float>(e.motion.y)});
      if (mouseTouch_)
        input.FeedTouchMove(kMouseFinger, {static_cast<float>(e.motion.x), h - static_cast<float>(e.motion.y)});
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) break;
      bool down = e.type == SDL_MOUSEBUTTONDOWN;
      Vector2 p{static_cast<float>(e.button.x), h - static_cast<float>(e.button.y)};
      // The position goes in before the button, so that the press is seen where it happened.
      input.FeedMousePosition(p);
      // SDL numbers left 1, middle 2, right 3; the engine's buttons are left 0, right 1, middle 2.
      int button = e.button.button == SDL_BUTTON_LEFT     ? 0
                   : e.button.button == SDL_BUTTON_RIGHT  ? 1
                   : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                          : e.button.button - 1;
      if (button >= 0 && button <= 6) {
        keysDown_[static_cast<int>(KeyCode::Mouse0) + button] = down;
        input.FeedMouseButton(button, down);
      }
      if (button == 0) {
        if (down && !mouseTouch_) {
          // A finger may already hold id 0; the mouse then waits for it rather than steal it.
          bool taken = false;
          for (const auto& [sdl, engineId] : fingers_) taken = taken || engineId == kMouseFinger;
          if (!taken) {
            mouseTouch_ = true;
            input.FeedTouchDown(kMouseFinger, p);
          }
        } else if (!down && mouseTouch_) {
          // Only a touch the mouse itself began is ended here; if a finger held id 0 at the press,
          // nothing is sent.
          mouseTouch_ = false;
          input.FeedTouchUp(kMouseFinger, p);
        }
      }
      break;
    }
    case SDL_MOUSEWHEEL:
      if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
      input.FeedScroll({static_cast<float>(e.wheel.x), static_cast<float>(e.wheel.y)});
      break;
    case SDL_FINGERDOWN: {
      // A repeated down for a known finger is ignored, otherwise it would be given a second id.
      if (fingers_.count(e.tfinger.fingerId)) break;
      int id = FreeFingerId();
      fingers_[e.tfinger.fingerId] = id;
      // SDL gives finger positions as fractions of the window, hence the scaling by w and h.
      input.FeedTouchDown(id, {e.tfinger.x * w, h - e.tfinger.y * h});
      break;
    }
    case SDL_FINGERMOTION: {
      auto it = fingers_.find(e.tfinger.fingerId);
      if (it != fingers_.end()) input.FeedTouchMove(it->second, {e.tfinger.x * w, h - e.tfinger.y * h});
      break;
    }
    case SDL_FINGERUP: {
      auto it = fingers_.find(e.tfinger.fingerId);
      // A finger whose down was not recorded, or that ReleaseAll already cancelled, has no id to
      // lift.
      if (it == fingers_.end()) break;
      input.FeedTouchUp(it->second, {e.tfinger.x * w, h - e.tfinger.y * h});
      fingers_.erase(it);
      break;
    }
    default:
      break;
  }
}

// Touches are cancelled instead of lifted, so Input can tell this from a real release. Clearing
// the records means a later up event for the same finger is ignored.
void SdlInput::ReleaseAll(Input& input) {
  for (const auto& [sdl, id] : fingers_) input.FeedTouchCancel(id);
  fingers_.clear();
  if (mouseTouch_) input.FeedTouchCancel(kMouseFinger);
  mouseTouch_ = false;
  for (int k = 0; k < static_cast<int>(KeyCode::Count); ++k)
    if (keysDown_[k]) {
      // Mouse buttons share this table at Mouse0 + button, so they are released through FeedKey as
      // well.
      keysDown_[k] = false;
      input.FeedKey(static_cast<KeyCode>(k), false);
    }
}

}  // namespace engine::frontend
