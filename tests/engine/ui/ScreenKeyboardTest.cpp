// The on-screen keyboard: shown while a canvas or GUI text field has the focus and no physical key
// was pressed; its keys type into the field (Shift, Del, Enter, the digits layout) and its presses
// reach nothing under it; the first physical key hides it for good.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/App.hpp"
#include "engine/gui/GUI.hpp"
#include "engine/gui/GuiService.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/CanvasService.hpp"
#include "engine/ui/GraphicRaycaster.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/InputField.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/ScreenKeyboard.hpp"
#include "support/QuietConfig.hpp"

using namespace engine;
using namespace engine::ui;

namespace {

constexpr int kW = 1000, kH = 562;

class Drawer : public Component {
 public:
  std::function<void()> fn;
  void OnGUI() override {
    if (fn) fn();
  }
};

struct KeyboardFixture : ::testing::Test {
  App app{testing_support::QuietConfig(1, "keyboard")};
  App::Scope scope{app};
  ScreenKeyboard& keyboard = ScreenKeyboard::Install(app);
  GameObject* canvas = nullptr;

  KeyboardFixture() {
    app.screen.SetResolution(kW, kH, false);
    CanvasService::Ensure(app);
    canvas = &app.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<CanvasScaler>();
    canvas->AddComponent<GraphicRaycaster>();
  }
  template <class C>
  C& Element(const std::string& name, Rect r) {  // r in engine pixels, origin bottom-left
    GameObject& o = app.CreateObject(name);
    o.transform().SetParent(&canvas->transform());
    o.AddComponent<Image>();
    auto& rt = RectTransform::Of(o);
    rt.SetSizeDelta({r.width, r.height});
    rt.SetAnchors({0, 0}, {0, 0});
    rt.SetPivot({0, 0});
    o.transform().SetPosition({r.x, r.y, 0});
    return o.AddComponent<C>();
  }
  void Step() { app.Step(0.016f); }
  void Tap(Vector2 p) {  // engine pixels
    app.input.FeedTouchDown(0, p);
    Step();
    app.input.FeedTouchUp(0, p);
    Step();
  }
  // A tap on the key labelled `label` (GUI rectangles run down from the top).
  void TapKey(const std::string& label) {
    for (const auto& k : keyboard.keys())
      if (k.label == label) {
        Tap({k.rect.center().x, kH - k.rect.center().y});
        return;
      }
    ADD_FAILURE() << "no key " << label;
  }
};

TEST_F(KeyboardFixture, ACanvasFieldTypesThroughTheKeysAndPressesOnThemReachNothingBelow) {
  auto& field = Element<InputField>("Name", Rect(20, 480, 300, 30));
  // A button under the keyboard's area: a key press must not click it.
  int clicks = 0;
  Element<Button>("Under", Rect(0, 0, kW, 150)).onClick.AddListener([&] { ++clicks; });
  std::string ended;
  field.onEndEdit.AddListener([&](const std::string& t) { ended = t; });
  Step();
  EXPECT_FALSE(keyboard.visible());
  Tap({100, 495});
  ASSERT_TRUE(field.isFocused());
  EXPECT_TRUE(keyboard.visible());
  EXPECT_FLOAT_EQ(keyboard.area().yMax(), kH);
  EXPECT_NEAR(keyboard.area().height, 213.56f, 0.01f) << "four rows of 0.38 × 562 / 4";
  EXPECT_GT(keyboard.area().y, 0.55f * kH + 32.5f) << "below where the chat's entry sits";
  EXPECT_EQ(keyboard.keys().size(), 10u + 9u + 9u + 5u);

  TapKey("Shift");
  EXPECT_TRUE(keyboard.shifted());
  TapKey("N");
  EXPECT_FALSE(keyboard.shifted()) << "Shift holds for one letter";
  for (const char* k : {"e", "w", "b", "i", "e", "x"}) TapKey(k);
  TapKey("Del");
  Step();
  EXPECT_EQ(field.text(), "Newbie");
  TapKey("123");
  EXPECT_TRUE(keyboard.symbols());
  TapKey("7");
  TapKey("abc");
  Step();
  EXPECT_EQ(field.text(), "Newbie7");
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(field.isFocused()) << "a key press does not take the focus away";
  TapKey("Enter");
  Step();
  EXPECT_EQ(ended, "Newbie7");
  EXPECT_FALSE(keyboard.visible());
  Step();
  Tap({500, 60});
  EXPECT_EQ(clicks, 1) << "hidden, it owns nothing";

  // The mouse too: a click on a key (a frontend also reports it as a touch) types once.
  Tap({100, 495});
  ASSERT_TRUE(keyboard.visible());
  const auto& q = keyboard.keys().front();
  app.input.FeedMousePosition({q.rect.center().x, kH - q.rect.center().y});
  app.input.FeedMouseButton(0, true);
  app.input.FeedTouchDown(0, {q.rect.center().x, kH - q.rect.center().y});
  Step();
  EXPECT_FALSE(app.input.GetMouseButton(0)) << "the press belongs to the keyboard";
  EXPECT_EQ(app.input.touchCount(), 0);
  app.input.FeedMouseButton(0, false);
  app.input.FeedTouchUp(0, {q.rect.center().x, kH - q.rect.center().y});
  Step();
  Step();
  EXPECT_EQ(field.text(), "Newbie7q");

  // A physical key: the player has a keyboard; this one goes for good.
  app.input.TapKey(KeyCode::A);
  Step();
  EXPECT_FALSE(keyboard.visible());
  EXPECT_TRUE(keyboard.physicalKeyboardSeen());
  Tap({500, 60});
  EXPECT_EQ(clicks, 2);
}

// A desktop player clicks the field with the mouse (reported as a touch too): no keyboard covers
// the menu; a finger's tap later brings it.
TEST_F(KeyboardFixture, AMouseClickOnTheFieldBringsNoKeyboard) {
  auto& field = Element<InputField>("Name", Rect(20, 480, 300, 30));
  Step();
  app.input.FeedMousePosition({100, 495});
  app.input.FeedMouseButton(0, true);
  app.input.FeedTouchDown(0, {100, 495});
  Step();
  app.input.FeedMouseButton(0, false);
  app.input.FeedTouchUp(0, {100, 495});
  Step();
  ASSERT_TRUE(field.isFocused());
  EXPECT_FALSE(keyboard.visible());
  EXPECT_TRUE(keyboard.mouseUser());
  Tap({100, 495});
  EXPECT_TRUE(keyboard.visible());
}

TEST_F(KeyboardFixture, AGuiTextFieldTakesTheKeysAndTheirReturn) {
  std::string chat;
  int returns = 0;
  gui::GuiService::Install(app);
  auto& drawer = app.CreateObject("Chat").AddComponent<Drawer>();
  drawer.fn = [&] {
    const auto& e = gui::GuiService::Current().event();
    if (e.type == gui::EventType::KeyDown && e.keyCode == KeyCode::Return) ++returns;
    gui::GUI::SetNextControlName("ChatField");
    chat = gui::GUI::TextField(Rect(10, 300, 200, 32), chat, 20);
    gui::GUI::FocusControl("ChatField");
  };
  for (int i = 0; i < 4 && !keyboard.visible(); ++i) Step();
  ASSERT_TRUE(keyboard.visible()) << "a focused GUI field shows it";
  TapKey("h");
  TapKey("i");
  TapKey("Del");
  TapKey("o");
  Step();
  EXPECT_EQ(chat, "ho");
  TapKey("Enter");
  Step();
  EXPECT_EQ(returns, 1);
}

}  // namespace
