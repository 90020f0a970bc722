#pragma once
// The on-screen keyboard for a player without a physical keyboard (a touch screen): it shows at
// the bottom of the screen while a text field has the keyboard focus (a canvas input field with
// `screenKeyboard` set, or a GUI text field the last repaint showed), the player's last press was a
// screen finger (not the mouse) and no physical key has been pressed in this App. Its keys type into that field as
// typed text does (Backspace and Return included), so every field takes them without knowing of it. While shown it owns
// its part of the screen (Input::SetOverlay): presses there reach neither the canvas, the GUI nor the game.
//
// Keys fire on the press. Layouts: letters (Shift turns the next letter upper case) and "123"
// digits and signs. The frontend paints drawList() over everything else.
#include <string>
#include <vector>

#include "engine/AppService.hpp"
#include "engine/Math.hpp"
#include "engine/gui/DrawCommand.hpp"

namespace engine {
class App;
}

namespace engine::ui {

class ScreenKeyboard : public AppService {
 public:
  // Of the screen's height at most (so the chat entry at 0.55 of the height stays above it), and
  // per row at most (pixels).
  static constexpr float kHeightShare = 0.38f;
  static constexpr float kMaxRowHeight = 64.0f;

  enum class Action { Type, Backspace, Return, Shift, Layout };
  struct Key {
    Rect rect;  // GUI coordinates (origin top-left)
    std::string label;
    std::string text;  // what Type types
    Action action = Action::Type;
  };

  explicit ScreenKeyboard(App& app) : app_(app) {}
  // The App's keyboard, added when missing.
  static ScreenKeyboard& Install(App& app);

  void OnInput() override;

  bool visible() const { return visible_; }
  // Off: never shows (a game that has its own).
  void SetEnabled(bool on) { enabled_ = on; }
  // A physical key was pressed in this App: the keyboard no longer shows.
  bool physicalKeyboardSeen() const { return physicalKeys_; }
  // The last press (outside the keyboard) was the mouse's: a desktop player, no keyboard needed.
  bool mouseUser() const { return mouseUser_; }
  // The keys of the current layout and the keyboard's rectangle (GUI coordinates).
  const std::vector<Key>& keys() const { return keys_; }
  Rect area() const { return area_; }
  bool shifted() const { return shift_; }
  bool symbols() const { return symbols_; }
  // What to paint while visible: the panel and its keys, in front of every GUI depth.
  const gui::DrawList& drawList() const { return drawList_; }
  // The key under a GUI point, or null.
  const Key* KeyAt(Vector2 guiPoint) const;

 private:
  bool FieldFocused() const;
  void Layout();
  void Press(const Key& key);
  void Paint();

  App& app_;
  bool enabled_ = true;
  bool physicalKeys_ = false;
  bool mouseUser_ = false;
  bool visible_ = false;
  bool shift_ = false;
  bool symbols_ = false;
  bool dirty_ = true;
  int laidOutW_ = 0, laidOutH_ = 0;
  Rect area_;
  std::vector<Key> keys_;
  gui::DrawList drawList_;
};

}  // namespace engine::ui
