// Real SDL input events in the window under Xvfb: a picture of another size than the window is
// letterboxed and clicks and fingers map back into it; several fingers and the mouse are touches
// of their own at once; a canvas field keeps what was typed when a click elsewhere ends the edit,
// and a held Backspace repeats as a held letter does; screen fingers type through the on-screen
// keyboard.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Screenshot.hpp"
#include "engine/App.hpp"
#include "engine/Camera.hpp"
#include "engine/frontend/Frontend.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/GraphicRaycaster.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/InputField.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/ScreenKeyboard.hpp"
#include "engine/ui/Text.hpp"

using namespace engine;
using namespace window_test;

namespace {

constexpr int kWindowW = 1280, kWindowH = 800;
constexpr int kPictureW = 1000, kPictureH = 562;  // the menu's resolution: 16:9 in a 16:10 window
const Color kFill(0.2f, 0.6f, 0.3f, 1);

struct WindowApp {
  App app;
  frontend::Frontend* fe = nullptr;
  GameObject* canvas = nullptr;

  WindowApp() {
    frontend::FrontendConfig fc;
    fc.window.width = kWindowW;
    fc.window.height = kWindowH;
    fe = &app.AddService<frontend::Frontend>(app, fc);
    App::Scope scope(app);
    app.CreateObject("Main Camera").AddComponent<Camera>().backgroundColor = Color(0.1f, 0.1f, 0.4f, 1);
    canvas = &app.CreateObject("Canvas");
    canvas->AddComponent<ui::Canvas>();
    canvas->AddComponent<ui::CanvasScaler>();
    canvas->AddComponent<ui::GraphicRaycaster>();
  }
  void Step() { app.Step(1.0f / 60.0f); }

  // An element at picture rectangle (x, y, w, h), y from the top, with an image of `color`.
  GameObject& Element(const std::string& name, Rect r, Color color) {
    App::Scope scope(app);
    GameObject& o = app.CreateObject(name);
    o.SetLayer(ui::kUILayer);
    o.transform().SetParent(&canvas->transform(), false);
    auto& rt = ui::RectTransform::Of(o);
    rt.SetAnchors({0, 1}, {0, 1});
    rt.SetPivot({0, 1});
    rt.SetSizeDelta({r.width, r.height});
    rt.SetAnchoredPosition({r.x, -r.y});
    o.AddComponent<ui::Image>().color = color;
    return o;
  }

  // The window point (SDL's, top-left origin) that shows picture point (x, y from the top).
  SDL_Point WindowPoint(float x, float y) const {
    const frontend::Letterbox& b = fe->letterbox();
    return {static_cast<int>(b.x + x * b.scale), static_cast<int>(b.y + y * b.scale)};
  }
};

void PushMouse(Uint32 type, SDL_Point p) {
  SDL_Event e{};
  e.type = type;
  e.button.which = 0;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = p.x;
  e.button.y = p.y;
  SDL_PushEvent(&e);
}

void Click(WindowApp& w, float x, float y) {
  const SDL_Point p = w.WindowPoint(x, y);
  SDL_Event m{};
  m.type = SDL_MOUSEMOTION;
  m.motion.x = p.x;
  m.motion.y = p.y;
  SDL_PushEvent(&m);
  PushMouse(SDL_MOUSEBUTTONDOWN, p);
  w.Step();
  PushMouse(SDL_MOUSEBUTTONUP, p);
  w.Step();
}

void PushFinger(Uint32 type, SDL_FingerID id, float windowX, float windowY) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = 1;
  e.tfinger.fingerId = id;
  e.tfinger.x = windowX / kWindowW;
  e.tfinger.y = windowY / kWindowH;
  e.tfinger.pressure = 1;
  SDL_PushEvent(&e);
}

void PushText(const char* utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::strncpy(e.text.text, utf8, sizeof(e.text.text) - 1);
  SDL_PushEvent(&e);
}

void PushKey(Uint32 type, SDL_Keycode key, bool repeat) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = key;
  e.key.repeat = repeat ? 1 : 0;
  SDL_PushEvent(&e);
}

}  // namespace

// The menu's 1000 × 562 in a 1280 × 800 window: the picture fills the width, bars above and
// below; a click lands on the button drawn under it.
TEST(InputWindow, APictureOfAnotherSizeIsLetterboxedAndClicksLandWhereItIsDrawn) {
  WindowApp w;
  w.app.screen.SetResolution(kPictureW, kPictureH, false);
  w.Element("Fill", Rect(0, 0, kPictureW, kPictureH), kFill);
  int clicks = 0;
  GameObject& button = w.Element("Button", Rect(700, 480, 140, 28), Color(0.9f, 0.5f, 0.1f, 1));
  {
    App::Scope scope(w.app);
    button.AddComponent<ui::Button>().onClick.AddListener([&] { ++clicks; });
  }
  w.fe->SetKeepFrames(true);
  w.Step();
  EXPECT_EQ(w.fe->window().width(), kWindowW) << "the window keeps its size";
  EXPECT_EQ(w.app.screen.width(), kPictureW);
  const frontend::Letterbox& box = w.fe->letterbox();
  EXPECT_FLOAT_EQ(box.scale, 1.28f);
  EXPECT_FLOAT_EQ(box.x, 0);
  EXPECT_NEAR(box.y, (kWindowH - kPictureH * 1.28f) / 2, 0.01f);

  const Image window{kWindowW, kWindowH, w.fe->lastWindowFrame()};
  ASSERT_EQ(window.rgba.size(), static_cast<size_t>(kWindowW) * kWindowH * 4);
  EXPECT_LT(Distance(window.At(640, 10), Color(0, 0, 0, 1)), 0.02f) << "bar above";
  EXPECT_LT(Distance(window.At(640, kWindowH - 10), Color(0, 0, 0, 1)), 0.02f) << "bar below";
  EXPECT_LT(Distance(window.At(5, 400), kFill), 0.03f) << "the picture reaches the left edge";
  EXPECT_LT(Distance(window.At(kWindowW - 5, 400), kFill), 0.03f) << "and the right one";
  const SDL_Point onButton = w.WindowPoint(770, 494);
  EXPECT_LT(Distance(window.At(onButton.x, onButton.y), Color(0.9f, 0.5f, 0.1f, 1)), 0.03f);
  EXPECT_EQ(w.fe->lastFrame().size(), static_cast<size_t>(kPictureW) * kPictureH * 4) << "the picture itself";
  w.fe->RequestScreenshot((ShotDir() / "letterbox-window.png").string(), {}, true);

  // Beside the button (in window pixels its unscaled place would be) nothing happens; on it, a click.
  Click(w, 700 / 1.28f, 480 / 1.28f);
  EXPECT_EQ(clicks, 0);
  Click(w, 770, 494);
  EXPECT_EQ(clicks, 1);
  const Vector3 m = w.app.input.mousePosition();
  EXPECT_NEAR(m.x, 770, 1.0f);
  EXPECT_NEAR(m.y, kPictureH - 494, 1.0f);  // engine y runs up
}

// Three screen fingers and the mouse at once: four touches, each with its own id, in picture
// pixels; one finger lifting leaves the others as they are.
TEST(InputWindow, SeveralFingersAndTheMouseAreTouchesOfTheirOwnAtOnce) {
  WindowApp w;
  w.app.screen.SetResolution(kPictureW, kPictureH, false);
  w.Step();
  const frontend::Letterbox& box = w.fe->letterbox();
  auto picture = [&](float wx, float wy) { return box.ToPicture(wx, wy); };

  PushFinger(SDL_FINGERDOWN, 101, 100, 600);   // the move stick
  PushFinger(SDL_FINGERDOWN, 102, 1000, 300);  // looking
  w.Step();
  ASSERT_EQ(w.app.input.touchCount(), 2);
  EXPECT_EQ(w.app.input.GetTouch(0).fingerId, 0);
  EXPECT_EQ(w.app.input.GetTouch(1).fingerId, 1);
  PushFinger(SDL_FINGERDOWN, 103, 1200, 650);  // the fire button
  PushMouse(SDL_MOUSEBUTTONDOWN, {640, 400});
  w.Step();
  ASSERT_EQ(w.app.input.touchCount(), 4);
  std::set<int> ids;
  for (const Touch& t : w.app.input.touches()) ids.insert(t.fingerId);
  EXPECT_EQ(ids, (std::set<int>{0, 1, 2, 3}));
  const Touch& fire = w.app.input.GetTouch(2);
  EXPECT_EQ(fire.phase, TouchPhase::Began);
  EXPECT_NEAR(fire.position.x, picture(1200, 650).x, 0.5f);
  EXPECT_NEAR(fire.position.y, picture(1200, 650).y, 0.5f);
  EXPECT_NEAR(fire.position.x, 1200 / 1.28f, 0.5f);

  // Moving one and lifting another: the rest stay, each keeps its id.
  PushFinger(SDL_FINGERMOTION, 101, 140, 560);
  PushFinger(SDL_FINGERUP, 102, 1000, 300);
  w.Step();
  ASSERT_EQ(w.app.input.touchCount(), 4);
  for (const Touch& t : w.app.input.touches()) {
    if (t.fingerId == 0) {
      EXPECT_EQ(t.phase, TouchPhase::Moved);
      EXPECT_NEAR(t.deltaPosition.x, 40 / 1.28f, 0.5f);
      EXPECT_NEAR(t.deltaPosition.y, 40 / 1.28f, 0.5f);  // up the screen is up in the engine
    }
    if (t.fingerId == 1) {
      EXPECT_EQ(t.phase, TouchPhase::Ended);
    }
    if (t.fingerId == 2 || t.fingerId == 3) {
      EXPECT_EQ(t.phase, TouchPhase::Stationary);
    }
  }
  w.Step();
  EXPECT_EQ(w.app.input.touchCount(), 3);
  // A new finger takes the free id, not one in use.
  PushFinger(SDL_FINGERDOWN, 104, 900, 200);
  w.Step();
  bool found = false;
  for (const Touch& t : w.app.input.touches())
    if (t.phase == TouchPhase::Began) found = t.fingerId == 1;
  EXPECT_TRUE(found);
  PushMouse(SDL_MOUSEBUTTONUP, {640, 400});
  for (SDL_FingerID id : {101, 103, 104}) PushFinger(SDL_FINGERUP, id, 0, 0);
  w.Step();
  w.Step();
  EXPECT_EQ(w.app.input.touchCount(), 0);
}

// Typing "Newbie" and clicking CONNECT: the field's edit ends with the name before the button's
// click reads it. A held Backspace deletes once for its press and once for every repeat.
TEST(InputWindow, AFieldKeepsWhatWasTypedWhenAClickElsewhereEndsTheEditAndHeldKeysRepeat) {
  WindowApp w;
  w.app.screen.SetResolution(kPictureW, kPictureH, false);
  GameObject& fieldObject = w.Element("InputName", Rect(30, 100, 300, 28), Color(0.92f, 0.93f, 0.95f, 1));
  GameObject& connect = w.Element("Connect", Rect(520, 394, 140, 28), Color(0.3f, 0.4f, 0.6f, 1));
  std::string name = "player", joinedAs, ended;
  ui::InputField* field = nullptr;
  {
    App::Scope scope(w.app);
    field = &fieldObject.AddComponent<ui::InputField>();
    field->characterLimit = 24;
    field->onEndEdit.AddListener([&](const std::string& text) {
      ended = text;
      name = text;
    });
    connect.AddComponent<ui::Button>().onClick.AddListener([&] { joinedAs = name; });
  }
  w.Step();
  Click(w, 100, 114);
  ASSERT_TRUE(field->isFocused());
  PushText("Newbiexyz");
  w.Step();
  EXPECT_EQ(field->text(), "Newbiexyz");
  // Backspace held: its press and two repeats in one frame, one more repeat the next.
  PushKey(SDL_KEYDOWN, SDLK_BACKSPACE, false);
  PushKey(SDL_KEYDOWN, SDLK_BACKSPACE, true);
  w.Step();
  EXPECT_EQ(field->text(), "Newbiex");
  PushKey(SDL_KEYDOWN, SDLK_BACKSPACE, true);
  w.Step();
  EXPECT_EQ(field->text(), "Newbie");
  PushKey(SDL_KEYUP, SDLK_BACKSPACE, false);
  w.Step();
  EXPECT_EQ(field->text(), "Newbie");
  EXPECT_TRUE(ended.empty()) << "no Enter yet";

  Click(w, 590, 408);  // CONNECT
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(ended, "Newbie");
  EXPECT_EQ(joinedAs, "Newbie");
}

// A touch-only player: a finger on the field brings up the on-screen keyboard over the bottom of
// the picture, finger taps on its keys type the name, its Enter ends the edit.
TEST(InputWindow, FingersTypeANameThroughTheOnScreenKeyboard) {
  WindowApp w;
  w.app.screen.SetResolution(1000, 625, false);  // the menu's picture in a 16:10 window
  w.Element("Fill", Rect(0, 0, 1000, 625), Color(0.05f, 0.07f, 0.1f, 1));
  GameObject& fieldObject = w.Element("InputName", Rect(20, 60, 306, 28), Color(0.92f, 0.93f, 0.95f, 1));
  ui::InputField* field = nullptr;
  std::string ended;
  {
    App::Scope scope(w.app);
    field = &fieldObject.AddComponent<ui::InputField>();
    GameObject& label = w.app.CreateObject("Text");
    label.SetLayer(ui::kUILayer);
    label.transform().SetParent(&fieldObject.transform(), false);
    auto& rt = ui::RectTransform::Of(label);
    rt.SetAnchors({0, 0}, {1, 1});
    rt.SetPivot({0.5f, 0.5f});
    rt.SetSizeDelta({-12, 0});
    rt.SetAnchoredPosition({0, 0});
    auto& t = label.AddComponent<ui::Text>();
    t.fontSize = 15;
    t.color = Color(0.08f, 0.08f, 0.1f, 1);
    t.alignment = gui::TextAnchor::MiddleLeft;
    t.raycastTarget = false;
    field->textComponent = Ref<ui::Text>(t);
    field->onEndEdit.AddListener([&](const std::string& text) { ended = text; });
  }
  auto* keyboard = w.app.GetService<ui::ScreenKeyboard>();
  ASSERT_NE(keyboard, nullptr) << "the window brings one";
  w.Step();
  SDL_FingerID next = 200;
  auto tap = [&](float x, float y) {  // picture point, y from the top
    const SDL_Point p = w.WindowPoint(x, y);
    PushFinger(SDL_FINGERDOWN, next, static_cast<float>(p.x), static_cast<float>(p.y));
    w.Step();
    PushFinger(SDL_FINGERUP, next++, static_cast<float>(p.x), static_cast<float>(p.y));
    w.Step();
  };
  auto key = [&](const std::string& label) {
    for (const auto& k : keyboard->keys())
      if (k.label == label) return tap(k.rect.center().x, k.rect.center().y);
    ADD_FAILURE() << "no key " << label;
  };
  tap(100, 74);
  ASSERT_TRUE(field->isFocused());
  ASSERT_TRUE(keyboard->visible());
  key("Shift");
  for (const char* k : {"N", "e", "w", "b", "i", "e"}) key(k);
  w.Step();
  EXPECT_EQ(field->text(), "Newbie");
  w.fe->RequestScreenshot((ShotDir() / "screen-keyboard.png").string(), {}, true);
  w.Step();
  key("Enter");
  w.Step();
  EXPECT_EQ(ended, "Newbie");
  EXPECT_FALSE(keyboard->visible());
}
