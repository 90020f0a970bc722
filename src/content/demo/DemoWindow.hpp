#pragma once
// The demo's GUI window: a click counter with its button, sound buttons, a slider for the camera's
// motion blur, a name field, a sound toggle and a scroll view of rows, each with a button.
#include <functional>
#include <string>

#include "engine/Component.hpp"
#include "engine/Math.hpp"

namespace content::demo {

class DemoWindow : public engine::Component {
 public:
  static constexpr int kWindowId = 7;
  static constexpr float kWidth = 360, kHeight = 400, kMargin = 16;
  static constexpr int kNameLimit = 16;
  static constexpr int kRows = 20;

  int clicks = 0;
  int rowClicks = 0;
  float motionBlur = 0;
  std::string playerName = "Player";
  bool sound = true;
  engine::Vector2 scroll;
  std::string lastRow;
  // Plays a registered clip by name (the demo wires it to an audio source).
  std::function<void(const std::string&)> play;

  // The window's rectangle on a screen of `screenWidth` (GUI pixels): at the top right.
  static engine::Rect WindowRect(float screenWidth) {
    return {screenWidth - kWidth - kMargin, kMargin, kWidth, kHeight};
  }
  // The click button inside the window.
  static engine::Rect ClickButtonRect() { return {16, 60, 100, 32}; }

  void OnGUI() override;

 private:
  void Contents(int id);
};

}  // namespace content::demo
