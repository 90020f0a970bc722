/*
 * Collects raw key, mouse and touch events and turns them into one frame's state. The Feed calls
 * change raw fields, and Snapshot derives from them the held keys, deltas and touch phases that
 * the queries read. Edges come from comparing held_ with prevHeld_, so Snapshot has to run once
 * per frame. Within it, the overlay takes its presses out after the touches are built.
 */
#include "engine/Input.hpp"

#include <algorithm>

namespace engine {

bool Input::anyKey() const {
  // Slot 0 is skipped: it is None, and Index also sends out-of-range codes there.
  for (size_t i = 1; i < kKeys; ++i)
    if (held_[i] && Visible(static_cast<KeyCode>(i))) return true;
  return !touches_.empty();
}

bool Input::anyKeyDown() const {
  for (size_t i = 1; i < kKeys; ++i)
    if (held_[i] && !prevHeld_[i] && Visible(static_cast<KeyCode>(i))) return true;
  return false;
}

bool Input::anyKeyboardKeyDownRaw() const {
  for (size_t i = 1; i < kKeys; ++i)
    if (held_[i] && !prevHeld_[i] && !IsMouse(static_cast<KeyCode>(i))) return true;
  return false;
}

void Input::FeedTouchDown(int fingerId, Vector2 p) {
  // A second down for a finger already pressed only moves it, so one finger has one pressed entry.
  for (auto& t : rawTouches_) {
    if (t.fingerId == fingerId && t.down) {
      t.position = p;
      return;
    }
  }
  rawTouches_.push_back({fingerId, p, p, true, true, false});
}

void Input::FeedTouchMove(int fingerId, Vector2 p) {
  for (auto& t : rawTouches_)
    if (t.fingerId == fingerId && t.down) t.position = p;
}

void Input::FeedTouchUp(int fingerId, Vector2 p) {
  for (auto& t : rawTouches_) {
    if (t.fingerId == fingerId && t.down) {
      t.position = p;
      // The entry stays in the list so that the next Snapshot can still report the end.
      t.down = false;
    }
  }
}

void Input::FeedTouchCancel(int fingerId) {
  for (auto& t : rawTouches_) {
    if (t.fingerId == fingerId && t.down) {
      t.down = false;
      t.canceled = true;
    }
  }
}

void Input::Snapshot() {
  // Saved before held_ is rebuilt; otherwise no down or up edge would show.
  prevHeld_ = held_;
  repeats_ = rawRepeats_;
  rawRepeats_ = {};
  for (size_t i = 0; i < kKeys; ++i) {
    // A press and release between two frames still shows as one frame held.
    held_[i] = rawHeld_[i] || rawPressed_[i];
    rawPressed_[i] = false;
    // Cleared after held_ was computed, so a tapped key reads down this frame and up in the next.
    if (tapRelease_[i]) {
      rawHeld_[i] = false;
      tapRelease_[i] = false;
    }
  }
  mouseDelta_ = rawMouseDelta_;
  rawMouseDelta_ = {};
  mouse_ = rawMouse_;
  scroll_ = rawScroll_;
  rawScroll_ = {};
  text_.swap(rawText_);
  rawText_.clear();

  touches_.clear();
  for (auto& t : rawTouches_) {
    Touch out;
    out.fingerId = t.fingerId;
    out.position = t.position;
    // Last reported at (10, 10) and now at (14, 10) gives (4, 0); a new touch gives zero.
    out.deltaPosition = t.began ? Vector2() : t.position - t.lastReported;
    // Canceled is tested first, so a touch that began and was cancelled between two frames shows
    // only as Canceled.
    if (t.canceled)
      out.phase = TouchPhase::Canceled;
    else if (t.began)
      out.phase = TouchPhase::Began;
    else if (!t.down)
      out.phase = TouchPhase::Ended;
    else if (!(t.position == t.lastReported))
      out.phase = TouchPhase::Moved;
    else
      out.phase = TouchPhase::Stationary;
    // A touch that began and ended between frames is reported as began now and ended next frame.
    t.began = false;
    t.lastReported = t.position;
    touches_.push_back(out);
  }
  TakeOverlayPresses();
  rawTouches_.erase(std::remove_if(rawTouches_.begin(), rawTouches_.end(),
                                   [&](const RawTouch& t) {
                                     if (t.down) return false;
                                     // Keep it one more frame when its began was just reported.
                                     for (const auto& o : touches_)
                                       if (o.fingerId == t.fingerId && o.phase == TouchPhase::Began) return false;
                                     return true;
                                   }),
                    rawTouches_.end());
}

void Input::TakeOverlayPresses() {
  overlayPresses_.clear();
  // An overlay without area claims no new presses, but fingers and a button already claimed stay
  // claimed.
  const bool overlay = overlay_.width > 0 && overlay_.height > 0;
  auto owned = [this](int id) {
    return std::find(overlayFingers_.begin(), overlayFingers_.end(), id) != overlayFingers_.end();
  };
  // Only the starting point counts: a finger that slides onto the overlay later is not claimed.
  for (const Touch& t : touches_)
    if (t.phase == TouchPhase::Began && overlay && overlay_.Contains(t.position) && !owned(t.fingerId)) {
      overlayFingers_.push_back(t.fingerId);
      overlayPresses_.push_back(t.position);
    }
  std::erase_if(touches_, [&](const Touch& t) {
    if (!owned(t.fingerId)) return false;
    // The id is dropped on the ending frame, while the touch itself is still removed below.
    if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) std::erase(overlayFingers_, t.fingerId);
    return true;
  });
  // The mouse: a frontend reports its left button as a touch too; one press is counted once.
  const size_t m0 = Index(KeyCode::Mouse0);
  if (!overlayMouse_ && held_[m0] && !prevHeld_[m0] && overlay && overlay_.Contains(mouse_)) {
    overlayMouse_ = true;
    if (overlayPresses_.empty()) overlayPresses_.push_back(mouse_);
  }
  if (overlayMouse_) {
    // The real button state is read before it is overwritten. As held_ is forced to false, the
    // next prevHeld_ is false too, so the release gives no up edge.
    if (!held_[m0]) overlayMouse_ = false;
    held_[m0] = false;
  }
}

}  // namespace engine
