/*
 * Turns SDL events into calls on the engine's Input. Feed sends pointer and finger positions
 * through the letterbox and records which keys, buttons and fingers are down. The mouse and the
 * screen fingers draw touch ids from one pool, so a held left button is a touch beside the others.
 * ReleaseAll walks that same record to end whatever is still held, after which late move and up
 * events for those touches find no entry and send no touch.
 */
#include "engine/frontend/SdlInput.hpp"

#include <SDL.h>

namespace engine::frontend {

KeyCode SdlInput::MapKey(int32_t k) {
  // Printable ASCII keeps its code (SDL reports letters in lower case, as the engine's codes are).
  if (k >= 32 && k <= 126) return static_cast<KeyCode>(k);
  // Delete is code 127, just past the printable range, so it is matched here with the other named
  // keys.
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
  // Relies on F1 to F12 being consecutive in both enumerations: F3 is two past SDLK_F1 and so
  // becomes F1 + 2.
  if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (k - SDLK_F1));
  return KeyCode::None;
}

// Returns the lowest id that neither the held mouse nor a screen finger uses. With fingers on 0
// and 2 and the mouse up, it gives 1. mouseFinger_ counts only while mouseTouch_ is set, since it
// keeps its old value after the release.
int SdlInput::FreeFingerId() const {
  for (int id = 0;; ++id) {
    bool used = mouseTouch_ && id == mouseFinger_;
    for (const auto& [sdl, engineId] : fingers_) used = used || engineId == id;
    if (!used) return id;
  }
}

void SdlInput::Feed(const SDL_Event& e, Input& input, int windowW, int windowH, const Letterbox& box) {
  const float w = static_cast<float>(windowW), h = static_cast<float>(windowH);
  auto point = [&box](float x, float y) { return box.ToPicture(x, y); };
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      KeyCode k = MapKey(e.key.keysym.sym);
      if (k == KeyCode::None) break;
      bool down = e.type == SDL_KEYDOWN;
      // A repeat counts as one only if the key is recorded as down. After ReleaseAll has cleared
      // the record, the next repeat of a key still held goes on as a fresh press.
      if (down && e.key.repeat && keysDown_[static_cast<int>(k)]) {
        input.FeedKeyRepeat(k);
        break;
      }
      keysDown_[static_cast<int>(k)] = down;
      input.FeedKey(k, down);
      break;
    }
    case SDL_TEXTINPUT:
      input.FeedText(e.text.text);
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;  // SDL's copy of a finger: the finger itself counts
      // The pointer moves with or without a button; the touch moves only while the left button
      // holds it.
      input.FeedMousePosition(point(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
      if (mouseTouch_)
        input.FeedTouchMove(mouseFinger_, point(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) break;
      bool down = e.type == SDL_MOUSEBUTTONDOWN;
      Vector2 p = point(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      input.FeedMousePosition(p);
      // SDL numbers left 1, middle 2, right 3; the engine's buttons are left 0, right 1, middle 2.
      int button = e.button.button == SDL_BUTTON_LEFT     ? 0
                   : e.button.button == SDL_BUTTON_RIGHT  ? 1
                   : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                          : e.button.button - 1;
      // Extra buttons shift down by one, so SDL's 4 becomes 3. Numbers outside 0 to 6 are dropped,
      // which keeps the index into keysDown_ within the mouse codes.
      if (button >= 0 && button <= 6) {
        keysDown_[static_cast<int>(KeyCode::Mouse0) + button] = down;
        input.FeedMouseButton(button, down);
      }
      // mouseTouch_ pairs each touch down with one end: a second press starts no new touch, and a
      // release after ReleaseAll sends no touch up.
      if (button == 0) {
        if (down && !mouseTouch_) {
          // Finger 0 when no screen finger holds it, else the next free id: the mouse never steals
          // a finger's id nor waits for it.
          mouseFinger_ = FreeFingerId();
          mouseTouch_ = true;
          input.FeedTouchDown(mouseFinger_, p);
        } else if (!down && mouseTouch_) {
          mouseTouch_ = false;
          input.FeedTouchUp(mouseFinger_, p);
        }
      }
      break;
    }
    case SDL_MOUSEWHEEL:
      if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
      input.FeedScroll({static_cast<float>(e.wheel.x), static_cast<float>(e.wheel.y)});
      break;
    case SDL_FINGERDOWN: {
      // The touch device is part of the key because finger ids are told apart only within a
      // device. A repeated down for a known finger is ignored.
      const std::pair<int64_t, int64_t> key{e.tfinger.touchId, e.tfinger.fingerId};
      if (fingers_.count(key)) break;
      int id = FreeFingerId();
      fingers_[key] = id;
      // SDL gives finger positions as fractions of the window, so x 0.5 in a window 1280 wide is
      // point 640 before the letterbox.
      input.FeedTouchDown(id, point(e.tfinger.x * w, e.tfinger.y * h));
      break;
    }
    case SDL_FINGERMOTION: {
      auto it = fingers_.find({e.tfinger.touchId, e.tfinger.fingerId});
      if (it != fingers_.end()) input.FeedTouchMove(it->second, point(e.tfinger.x * w, e.tfinger.y * h));
      break;
    }
    case SDL_FINGERUP: {
      auto it = fingers_.find({e.tfinger.touchId, e.tfinger.fingerId});
      if (it == fingers_.end()) break;
      // The up is sent before the erase, which invalidates the iterator and frees the id for the
      // next touch.
      input.FeedTouchUp(it->second, point(e.tfinger.x * w, e.tfinger.y * h));
      fingers_.erase(it);
      break;
    }
    default:
      break;
  }
}

// Touches end as cancelled, not as lifted. Mouse buttons share keysDown_ with the keys, so the
// loop releases them through FeedKey as well.
void SdlInput::ReleaseAll(Input& input) {
  for (const auto& [sdl, id] : fingers_) input.FeedTouchCancel(id);
  fingers_.clear();
  if (mouseTouch_) input.FeedTouchCancel(mouseFinger_);
  mouseTouch_ = false;
  for (int k = 0; k < static_cast<int>(KeyCode::Count); ++k)
    if (keysDown_[k]) {
      keysDown_[k] = false;
      input.FeedKey(static_cast<KeyCode>(k), false);
    }
}

}  // namespace engine::frontend
