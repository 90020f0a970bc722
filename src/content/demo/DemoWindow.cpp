/*
 * Draws the demo's control window in immediate mode: each call both draws a control and returns
 * its new state, which is stored in the component's fields for the next pass. OnGUI places the
 * window and Contents fills it, with sounds going out through the `play` callback.
 */
#include "content/demo/DemoWindow.hpp"

#include <string>

#include "engine/App.hpp"
#include "engine/Camera.hpp"
#include "engine/gui/GUI.hpp"

namespace content::demo {

using namespace engine;

using gui::GUI;

void DemoWindow::OnGUI() {
  Rect r = WindowRect(static_cast<float>(app().screen.width()));
  GUI::Window(
      kWindowId, r, [this](int id) { Contents(id); }, "Vantrell demo");
}

void DemoWindow::Contents(int) {
  GUI::Label({16, 30, 328, 22}, "Clicks: " + std::to_string(clicks) + "   rows: " + std::to_string(rowClicks));
  if (GUI::Button(ClickButtonRect(), "Click")) {
    // Counted before the sound test, so clicks add up with the sound off too.
    ++clicks;
    if (sound && play) play("click");
  }
  // The button call stands first in the condition; behind the sound test it would vanish whenever
  // sound is off.
  if (GUI::Button({130, 60, 100, 32}, "Beep") && sound && play) play("beep");
  if (GUI::Button({244, 60, 100, 32}, "Shot") && sound && play) play("shot");

  GUI::Label({16, 104, 150, 22}, "Motion blur");
  motionBlur = GUI::HorizontalSlider({150, 108, 194, 16}, motionBlur, 0.0f, 1.0f);
  // Written on each pass, so the slider overrides a blur value set elsewhere on the main camera.
  if (Camera* cam = Camera::main()) cam->motionBlur = motionBlur;

  GUI::Label({16, 136, 120, 22}, "Name");
  GUI::SetNextControlName("name");
  playerName = GUI::TextField({150, 134, 194, 24}, playerName, kNameLimit);
  sound = GUI::Toggle({16, 166, 200, 22}, sound, "Sound");

  const float rowHeight = 26;
  scroll = GUI::BeginScrollView({16, 196, 328, 188}, scroll, {0, 0, 300, rowHeight * kRows}, true, true);
  for (int i = 0; i < kRows; ++i) {
    // Rows are placed in the scrolled content's own coordinates, starting from 0 at its top, so
    // this must stay between the begin and end calls.
    float y = static_cast<float>(i) * rowHeight;
    GUI::Label({4, y + 2, 150, 22}, "<color=#ffcc33>Row</color> " + std::to_string(i + 1));
    if (GUI::Button({160, y + 1, 120, 24}, "Pick " + std::to_string(i + 1))) {
      ++rowClicks;
      lastRow = "Row " + std::to_string(i + 1);
    }
  }
  GUI::EndScrollView();
}

}  // namespace content::demo
