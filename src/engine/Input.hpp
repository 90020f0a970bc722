#pragma once
// Input state of one frame: touches, keys, mouse buttons, pointer and typed text. A frontend or a
// test feeds raw events at any time; the frame's input phase turns them into this frame's state
// (touch phases, key down/held/up edges).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Math.hpp"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vector2 position;       // pixels, origin bottom-left
  Vector2 deltaPosition;  // since the previous frame
  TouchPhase phase = TouchPhase::Began;
  int tapCount = 1;
};

// Key codes. Letters and digits keep their character codes so that bindings read naturally.
enum class KeyCode : int {
  None = 0,
  Backspace = 8,
  Tab = 9,
  Return = 13,
  Escape = 27,
  Space = 32,
  Alpha0 = 48,
  Alpha1,
  Alpha2,
  Alpha3,
  Alpha4,
  Alpha5,
  Alpha6,
  Alpha7,
  Alpha8,
  Alpha9,
  A = 97,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  Delete = 127,
  UpArrow = 273,
  DownArrow,
  RightArrow,
  LeftArrow,
  F1 = 282,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  RightShift = 303,
  LeftShift,
  RightControl,
  LeftControl,
  RightAlt,
  LeftAlt,
  Mouse0 = 323,
  Mouse1,
  Mouse2,
  Mouse3,
  Mouse4,
  Mouse5,
  Mouse6,
  Count = 330
};

class Input {
 public:
  // ---- read by game code ----
  // While the keyboard is captured (a GUI text field has the focus) its keys read as up here;
  // mouse buttons never are.
  bool GetKey(KeyCode k) const { return Visible(k) && held_[Index(k)]; }
  bool GetKeyDown(KeyCode k) const { return Visible(k) && GetKeyDownRaw(k); }
  bool GetKeyUp(KeyCode k) const { return Visible(k) && !held_[Index(k)] && prevHeld_[Index(k)]; }
  // Presses of the key this frame: its first down and the system's repeats while it is held, so
  // that a held Backspace deletes as a held letter types.
  int GetKeyPresses(KeyCode k) const { return Visible(k) ? GetKeyPressesRaw(k) : 0; }
  bool GetMouseButton(int button) const { return GetKey(MouseKey(button)); }
  bool GetMouseButtonDown(int button) const { return GetKeyDown(MouseKey(button)); }
  bool GetMouseButtonUp(int button) const { return GetKeyUp(MouseKey(button)); }
  bool anyKey() const;
  bool anyKeyDown() const;
  // A key of the keyboard (no mouse button) went down this frame, captured or not.
  bool anyKeyboardKeyDownRaw() const;
  int touchCount() const { return static_cast<int>(touches_.size()); }
  const Touch& GetTouch(int i) const { return touches_.at(static_cast<size_t>(i)); }
  const std::vector<Touch>& touches() const { return touches_; }
  Vector3 mousePosition() const { return {mouse_.x, mouse_.y, 0}; }
  Vector2 mouseScrollDelta() const { return scroll_; }
  // Text typed this frame.
  const std::string& inputString() const { return text_; }
  // Mouse movement this frame in pixels (the look axes).
  Vector2 mouseDelta() const { return mouseDelta_; }

  // ---- the keyboard's owner ----
  // The GUI captures the keyboard for this frame while one of its text fields has the focus, so
  // that typing a name does not also move the player. It reads the keys with the Raw call.
  void SetKeyboardCaptured(bool on) { captured_ = on; }
  bool keyboardCaptured() const { return captured_; }
  bool GetKeyDownRaw(KeyCode k) const { return held_[Index(k)] && !prevHeld_[Index(k)]; }
  int GetKeyPressesRaw(KeyCode k) const { return (GetKeyDownRaw(k) ? 1 : 0) + repeats_[Index(k)]; }

  // ---- fed by a frontend or a test (take effect at the next input phase) ----
  void FeedKey(KeyCode k, bool down) {
    rawHeld_[Index(k)] = down;
    if (down) rawPressed_[Index(k)] = true;
  }
  // The system repeated a held key (a key-down while it is down).
  void FeedKeyRepeat(KeyCode k) {
    if (rawRepeats_[Index(k)] < UINT16_MAX) ++rawRepeats_[Index(k)];
  }
  void FeedMouseButton(int button, bool down) { FeedKey(MouseKey(button), down); }
  void FeedMousePosition(Vector2 p) {
    rawMouseDelta_ += p - rawMouse_;
    rawMouse_ = p;
  }
  void FeedMouseMotion(Vector2 delta) { rawMouseDelta_ += delta; }
  void FeedScroll(Vector2 d) { rawScroll_ += d; }
  void FeedText(const std::string& utf8) { rawText_ += utf8; }
  void FeedTouchDown(int fingerId, Vector2 p);
  void FeedTouchMove(int fingerId, Vector2 p);
  void FeedTouchUp(int fingerId, Vector2 p);
  void FeedTouchCancel(int fingerId);
  // Presses and releases a key within one frame's input (down this frame, up the next).
  void TapKey(KeyCode k) {
    FeedKey(k, true);
    tapRelease_[Index(k)] = true;
  }

  // ---- an overlay that owns a part of the screen (the on-screen keyboard) ----
  // Presses that begin inside `area` (pixels, origin bottom-left) belong to the overlay until they
  // end: their touches leave touches() and the mouse's left button reads as up meanwhile, so
  // nothing under the overlay acts on them. The overlay reads where they began with
  // overlayPresses(). Takes effect at the next input phase; an empty area sets none.
  void SetOverlay(Rect area) { overlay_ = area; }
  const std::vector<Vector2>& overlayPresses() const { return overlayPresses_; }

  // The input phase of a frame.
  void Snapshot();

 private:
  static constexpr size_t kKeys = static_cast<size_t>(KeyCode::Count);
  static size_t Index(KeyCode k) {
    int i = static_cast<int>(k);
    return i >= 0 && i < static_cast<int>(kKeys) ? static_cast<size_t>(i) : 0;
  }
  static bool IsMouse(KeyCode k) { return k >= KeyCode::Mouse0 && k <= KeyCode::Mouse6; }
  bool Visible(KeyCode k) const { return !captured_ || IsMouse(k); }
  void TakeOverlayPresses();
  static KeyCode MouseKey(int button) {
    return button >= 0 && button <= 6 ? static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + button)
                                      : KeyCode::None;
  }
  struct RawTouch {
    int fingerId;
    Vector2 position;
    Vector2 lastReported;
    bool down;   // still pressed
    bool began;  // not yet reported as began
    bool canceled;
  };

  std::array<bool, kKeys> held_{}, prevHeld_{}, rawHeld_{}, rawPressed_{}, tapRelease_{};
  std::array<uint16_t, kKeys> repeats_{}, rawRepeats_{};
  std::vector<Touch> touches_;
  std::vector<RawTouch> rawTouches_;
  Vector2 mouse_, rawMouse_, mouseDelta_, rawMouseDelta_, scroll_, rawScroll_;
  std::string text_, rawText_;
  bool captured_ = false;
  Rect overlay_;
  std::vector<int> overlayFingers_;  // touches that began on the overlay, until they end
  bool overlayMouse_ = false;        // the left button went down on the overlay and is held
  std::vector<Vector2> overlayPresses_;
};

}  // namespace engine
