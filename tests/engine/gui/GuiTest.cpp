// The immediate-mode GUI through the recorder: windows and their controls' absolute rectangles,
// clicks, disabled controls, text fields, sliders, focus, scroll views, layout, depth and tint.
#include <gtest/gtest.h>

#include <functional>

#include "engine/App.hpp"
#include "engine/gui/FontFace.hpp"
#include "engine/gui/GUI.hpp"
#include "engine/gui/GUILayout.hpp"
#include "engine/gui/GuiRecorder.hpp"
#include "engine/gui/GuiService.hpp"
#include "support/QuietConfig.hpp"

using namespace engine;
using namespace engine::gui;

namespace {

// A component whose OnGUI is the test's function.
class Drawer : public Component {
 public:
  std::function<void()> fn;
  void OnGUI() override {
    if (fn) fn();
  }
};

struct GuiFixture : ::testing::Test {
  App app{testing_support::QuietConfig(1, "gui")};
  App::Scope scope{app};
  std::shared_ptr<GuiRecorder> rec = GuiRecorder::Install(app);
  Drawer* drawer = nullptr;

  void Draw(std::function<void()> fn, int w = 800, int h = 480) {
    app.screen.SetResolution(w, h, false);
    drawer = &app.CreateObject("drawer").AddComponent<Drawer>();
    drawer->fn = std::move(fn);
    app.Step(0.016f);
  }
  void Frame() { app.Step(0.016f); }
  void Click(Vector2 p) {
    rec->Click(p);
    Frame();
  }
};

void ExpectRect(Rect r, float x, float y, float w, float h) {
  EXPECT_FLOAT_EQ(r.x, x);
  EXPECT_FLOAT_EQ(r.y, y);
  EXPECT_FLOAT_EQ(r.width, w);
  EXPECT_FLOAT_EQ(r.height, h);
}

TEST_F(GuiFixture, WindowOnAn800x480ScreenWithItsButtons) {
  int closes = 0, tabs = 0;
  Draw([&] {
    int W = app.screen.width(), H = app.screen.height();
    GUI::Window(
        0, Rect(static_cast<float>(W / 2 - 220), static_cast<float>(H / 2 - 210), 440, 420),
        [&](int) {
          GUI::Label(Rect(15, 0, 300, 35), "Buy Menu");
          if (GUI::Button(Rect(412, 1, 28, 29), "")) ++closes;
          GUI::SetEnabled(false);
          if (GUI::Button(Rect(15, 40, 140, 38), "Pistols")) ++tabs;
          GUI::SetEnabled(true);
          if (GUI::Button(Rect(15, 102, 140, 38), "Rifles")) ++tabs;
        },
        "");
  });
  const DrawCommand* win = rec->Find(DrawKind::Window);
  ASSERT_NE(win, nullptr);
  ExpectRect(win->rect, 180, 30, 440, 420);
  auto buttons = rec->All(DrawKind::Button);
  ASSERT_EQ(buttons.size(), 3u);
  ExpectRect(buttons[0]->rect, 592, 31, 28, 29);
  ExpectRect(buttons[1]->rect, 195, 70, 140, 38);
  EXPECT_FALSE(buttons[1]->enabled);
  EXPECT_EQ(buttons[1]->windowId, 0);
  ExpectRect(rec->Find(DrawKind::Label, "Buy Menu")->rect, 195, 30, 300, 35);
  // Window contents clip to the window.
  ExpectRect(buttons[2]->clip, 180, 30, 440, 420);

  Click({600, 40});
  EXPECT_EQ(closes, 1);
  Click({250, 90});  // the disabled tab
  EXPECT_EQ(tabs, 0);
  Click({250, 150});
  EXPECT_EQ(tabs, 1);
  // A press that leaves the button before the release does not click.
  rec->Press({250, 150});
  rec->DragTo({700, 10});
  rec->Release({700, 10});
  Frame();
  EXPECT_EQ(tabs, 1);
}

TEST_F(GuiFixture, ButtonReportsItsClickOnTheReleasePassOnly) {
  std::vector<EventType> clickedOn;
  Draw([&] {
    if (GUI::Button(Rect(10, 10, 100, 30), "Chat")) clickedOn.push_back(GuiService::Current().event().type);
  });
  rec->Press({20, 20});
  Frame();
  EXPECT_TRUE(clickedOn.empty());
  EXPECT_TRUE(rec->Find(DrawKind::Button, "Chat")->active);
  rec->Release({20, 20});
  Frame();
  ASSERT_EQ(clickedOn.size(), 1u);
  EXPECT_EQ(clickedOn[0], EventType::Used);  // the button used the release
}

// The touch HUD's way: a thumb holds the move stick (a press no control takes) while another
// finger taps the "Chat" button; the tap clicks, and the thumb moving or lifting clicks nothing.
// A finger pressing a button stays the pointer: a second finger's tap elsewhere does not release it.
TEST_F(GuiFixture, AFingerOnNoControlLeavesThePointerToTheNextFinger) {
  int chats = 0, fires = 0;
  Draw([&] {
    if (GUI::Button(Rect(600, 10, 110, 32), "Chat")) ++chats;
    if (GUI::Button(Rect(600, 300, 100, 100), "Fire")) ++fires;
  });
  Frame();
  const float h = 480;                         // engine y runs up
  app.input.FeedTouchDown(0, {100, h - 400});  // the stick
  Frame();
  app.input.FeedTouchDown(1, {650, h - 25});
  Frame();
  app.input.FeedTouchMove(0, {140, h - 380});
  app.input.FeedTouchUp(1, {650, h - 25});
  Frame();
  EXPECT_EQ(chats, 1);
  app.input.FeedTouchUp(0, {650, h - 25});  // the thumb lifting over the button: no click
  Frame();
  Frame();
  EXPECT_EQ(chats, 1);

  app.input.FeedTouchDown(2, {650, h - 350});  // held on Fire
  Frame();
  app.input.FeedTouchDown(3, {100, h - 400});
  Frame();
  app.input.FeedTouchUp(3, {100, h - 400});
  Frame();
  EXPECT_EQ(fires, 0) << "still held";
  app.input.FeedTouchUp(2, {650, h - 350});
  Frame();
  EXPECT_EQ(fires, 1);
}

TEST_F(GuiFixture, PressesGoToTheTopmostWindow) {
  int under = 0, over = 0, loose = 0;
  Draw([&] {
    if (GUI::Button(Rect(50, 50, 100, 100), "loose")) ++loose;
    GUI::Window(
        1, Rect(0, 0, 300, 300),
        [&](int) {
          if (GUI::Button(Rect(40, 40, 100, 100), "under")) ++under;
        },
        "");
    GUI::Window(
        2, Rect(100, 100, 300, 300),
        [&](int) {
          if (GUI::Button(Rect(0, 0, 100, 100), "over")) ++over;
        },
        "");
  });
  Click({120, 120});  // inside both windows' buttons and the loose one
  EXPECT_EQ(over, 1);
  EXPECT_EQ(under, 0);
  EXPECT_EQ(loose, 0);
  Click({60, 60});  // only window 1 and the loose button
  EXPECT_EQ(under, 1);
  EXPECT_EQ(loose, 0);
  // Windows paint over loose controls.
  auto& list = rec->commands();
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list.front().kind, DrawKind::Button);
  EXPECT_EQ(list.front().visibleText(), "loose");
}

TEST_F(GuiFixture, TextFieldKeepsAtMostItsLimitAndFollowsFocus) {
  std::string chat = "hi";
  std::string focused;
  Draw([&] {
    GUI::SetNextControlName("ChatField");
    chat = GUI::TextField(Rect(10, 264, 200, 32.5f), chat, 5);
    focused = GUI::GetNameOfFocusedControl();
  });
  rec->Type("abc");  // not focused yet: nothing
  Frame();
  EXPECT_EQ(chat, "hi");
  Click({20, 270});
  EXPECT_EQ(focused, "ChatField");
  rec->Type("çok uzun");
  Frame();
  EXPECT_EQ(chat, "hiçok");
  rec->Key(KeyCode::Backspace);
  Frame();
  EXPECT_EQ(chat, "hiço");
  const DrawCommand* f = rec->Find(DrawKind::TextField);
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->focused);
  EXPECT_EQ(f->controlName, "ChatField");
  EXPECT_EQ(f->text(), "hiço");
  // A text handed in longer than the limit comes back cut.
  chat = "abcdefgh";
  Frame();
  EXPECT_EQ(chat, "abcde");
  GUIUtility::SetKeyboardControl(0);
  Frame();
  EXPECT_EQ(focused, "");
  GUI::FocusControl("ChatField");
  Frame();
  EXPECT_EQ(focused, "ChatField");
}

TEST_F(GuiFixture, SliderDragChangesItsValue) {
  float sensitivity = 1.7f;
  Draw([&] {
    GUI::Window(
        0, Rect(225, 105, 350, 270),
        [&](int) { sensitivity = GUI::HorizontalSlider(Rect(15, 195, 175, 25), sensitivity, 0.1f, 7); }, "");
  });
  const DrawCommand* thumb = rec->Find(DrawKind::SliderThumb);
  ASSERT_NE(thumb, nullptr);
  float travel = 175 - 10;
  EXPECT_NEAR(thumb->rect.x, 240 + (1.7f - 0.1f) / 6.9f * travel, 1e-3);
  // Grab the thumb and drag it to the right end.
  Vector2 grab{thumb->rect.x + 5, thumb->rect.y + 5};
  rec->Press(grab);
  rec->DragTo({grab.x + 100, grab.y});
  Frame();
  EXPECT_NEAR(sensitivity, 1.7f + 100 / travel * 6.9f, 1e-3);
  rec->DragTo({700, grab.y});
  rec->Release({700, grab.y});
  Frame();
  EXPECT_FLOAT_EQ(sensitivity, 7);
  // A press on the track jumps there.
  rec->Click({245, 310});
  Frame();
  EXPECT_FLOAT_EQ(sensitivity, 0.1f);
}

TEST_F(GuiFixture, ToggleFlipsOnClick) {
  bool on = false;
  Draw([&] { on = GUI::Toggle(Rect(10, 10, 100, 20), on, "Private"); });
  Click({20, 15});
  EXPECT_TRUE(on);
  EXPECT_TRUE(rec->Find(DrawKind::Toggle)->on);
  Click({20, 15});
  EXPECT_FALSE(on);
}

TEST_F(GuiFixture, RichTextLabelsColourTheirSpansAndShowNoTags) {
  Draw([&] {
    GUIStyle style;
    style.fontSize = 14;
    style.alignment = TextAnchor::MiddleLeft;
    style.normal.textColor = Color::white();
    GUI::SetColor(Color(1, 1, 1, 0.5f));
    GUI::Label(Rect(15, 47.5f, 300, 24), "<color=#FF0000>Ace</color> <color=#FFFFFF>AK47</color> ", style);
  });
  const DrawCommand* l = rec->Find(DrawKind::Label, "Ace AK47 ");
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->tint, Color(1, 1, 1, 0.5f));
  ASSERT_EQ(l->lines.size(), 1u);
  std::string shown;
  for (auto& r : l->lines[0].runs) {
    shown += r.text;
    EXPECT_EQ(r.text.find('<'), std::string::npos);
  }
  EXPECT_EQ(shown, "Ace AK47 ");
  EXPECT_EQ(l->lines[0].runs[0].color, Color::red());
  // Middle-left: the line sits in the middle of the 24-pixel rectangle.
  EXPECT_NEAR(l->lines[0].y, (24 - 14) / 2.0f, 1e-3);
}

TEST_F(GuiFixture, ScrollViewsClipAndScroll) {
  Vector2 scroll;
  Draw([&] {
    scroll = GUI::BeginScrollView(Rect(10, 10, 200, 100), scroll, Rect(0, 0, 400, 300), true, true);
    for (int i = 0; i < 10; ++i) GUI::Label(Rect(0, static_cast<float>(i * 30), 380, 30), "row " + std::to_string(i));
    GUI::EndScrollView();
    GUI::Label(Rect(300, 300, 50, 20), "after");
  });
  const DrawCommand* row0 = rec->Find(DrawKind::Label, "row 0");
  ASSERT_NE(row0, nullptr);
  // Both bars shown: the visible area is the view minus the bars.
  ExpectRect(row0->clip, 10, 10, 185, 85);
  EXPECT_EQ(rec->All(DrawKind::ScrollbarTrack).size(), 2u);
  ExpectRect(rec->Find(DrawKind::Label, "after")->clip, 0, 0, 800, 480);
  rec->Scroll({50, 50}, 2);
  Frame();
  EXPECT_FLOAT_EQ(scroll.y, 40);
  ExpectRect(rec->Find(DrawKind::Label, "row 2")->rect, 10, 10 + 60 - 40, 380, 30);
  // A button scrolled out of sight cannot be clicked through the clip.
  int hits = 0;
  drawer->fn = [&] {
    scroll = GUI::BeginScrollView(Rect(10, 10, 200, 100), scroll, Rect(0, 0, 400, 300), true, true);
    if (GUI::Button(Rect(0, 0, 100, 30), "top")) ++hits;
    GUI::EndScrollView();
  };
  Frame();
  Click({20, 5});  // where the button is now: above the view
  EXPECT_EQ(hits, 0);
  rec->Scroll({50, 50}, -10);
  Frame();
  Click({20, 15});
  EXPECT_EQ(hits, 1);
}

TEST_F(GuiFixture, LayoutGroupsSpacesAndFixedWidths) {
  Draw([&] {
    GUI::Window(
        0, Rect(0, 0, 850, 500),
        [&](int) {
          GUILayout::Space(100);
          GUILayout::BeginHorizontal();
          GUILayout::BeginVertical("box", {GUILayout::Width(400)});
          GUILayout::Label("Ace");
          GUILayout::Space(5);
          GUILayout::BeginHorizontal();
          GUILayout::Label("Ping: 30", {GUILayout::Width(125)});
          GUILayout::FlexibleSpace();
          GUILayout::Label("5", {GUILayout::Width(75)});
          GUILayout::Label("2", {GUILayout::Width(75)});
          GUILayout::EndHorizontal();
          GUILayout::EndVertical();
          GUILayout::EndHorizontal();
        },
        "");
  });
  const DrawCommand* ping = rec->Find(DrawKind::Label, "Ping: 30");
  const DrawCommand* kills = rec->Find(DrawKind::Label, "5");
  const DrawCommand* deaths = rec->Find(DrawKind::Label, "2");
  const DrawCommand* ace = rec->Find(DrawKind::Label, "Ace");
  ASSERT_TRUE(ping && kills && deaths && ace);
  EXPECT_FLOAT_EQ(ping->rect.width, 125);
  EXPECT_FLOAT_EQ(kills->rect.width, 75);
  EXPECT_FLOAT_EQ(deaths->rect.width, 75);
  const DrawCommand* box = rec->Find(DrawKind::Box);
  ASSERT_NE(box, nullptr);
  EXPECT_FLOAT_EQ(box->rect.width, 400);
  // The flexible space pushes kills and deaths to the box's right edge (inside its padding).
  const GUIStyle& boxStyle = GUISkin::DefaultShared()->box;
  const GUIStyle& label = GUISkin::DefaultShared()->label;
  EXPECT_NEAR(deaths->rect.xMax() + label.margin.right, box->rect.xMax() - boxStyle.padding.right, 1e-3);
  EXPECT_NEAR(kills->rect.xMax() + label.margin.right, deaths->rect.x, 1e-3);
  EXPECT_GT(kills->rect.x - ping->rect.xMax(), 50);
  // Vertical order: space 100 below the window's top padding, then the name, then the row.
  EXPECT_GE(ace->rect.y, 100 + 20);
  EXPECT_GT(ping->rect.y, ace->rect.yMax() + 4);
}

TEST_F(GuiFixture, LayoutScrollViewWithBothBarsAndAFixedHeight) {
  Vector2 scroll;
  Draw([&] {
    GUI::Window(
        0, Rect(0, 0, 850, 500),
        [&](int) {
          scroll = GUILayout::BeginScrollView(scroll, true, true, {GUILayout::Height(325)});
          for (int i = 0; i < 30; ++i) GUILayout::Label("player " + std::to_string(i));
          GUILayout::EndScrollView();
        },
        "");
  });
  const DrawCommand* view = rec->Find(DrawKind::ScrollViewBegin);
  ASSERT_NE(view, nullptr);
  EXPECT_FLOAT_EQ(view->rect.height, 325);
  EXPECT_EQ(rec->All(DrawKind::ScrollbarThumb).size(), 2u);
  const DrawCommand* last = rec->Find(DrawKind::Label, "player 29");
  ASSERT_NE(last, nullptr);
  EXPECT_GT(last->rect.y, view->rect.yMax());  // below the view, clipped away
  EXPECT_LE(last->clip.yMax(), view->rect.yMax());
}

TEST_F(GuiFixture, DepthOrdersPaintAndEveryPassStartsFresh) {
  Draw([&] {
    GUI::SetDepth(150);
    GUI::Window(
        0, Rect(0, 0, 100, 100), [](int) {}, "back");
    GUI::SetDepth(0);
    GUI::SetColor(Color::red());
    GUI::Box(Rect(0, 0, 10, 10), "front");
  });
  auto& list = rec->commands();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].kind, DrawKind::Window);
  EXPECT_EQ(list[0].depth, 150);
  EXPECT_EQ(list[1].visibleText(), "front");
  EXPECT_EQ(list[1].tint, Color::red());
  drawer->fn = [] { GUI::Box(Rect(0, 0, 10, 10), "again"); };
  Frame();
  EXPECT_EQ(rec->Find(DrawKind::Box, "again")->tint, Color::white());
  EXPECT_EQ(rec->Find(DrawKind::Box, "again")->depth, 0);
}

TEST_F(GuiFixture, EachComponentStartsFromTheDefaults) {
  Draw([] {
    GUI::SetDepth(150);
    GUI::SetColor(Color::red());
    GUI::Box(Rect(0, 0, 10, 10), "options");
  });
  Drawer& next = app.CreateObject("next").AddComponent<Drawer>();
  next.fn = [] { GUI::Box(Rect(20, 0, 10, 10), "hud"); };
  Frame();
  EXPECT_EQ(rec->Find(DrawKind::Box, "options")->depth, 150);
  EXPECT_EQ(rec->Find(DrawKind::Box, "hud")->depth, 0);
  EXPECT_EQ(rec->Find(DrawKind::Box, "hud")->tint, Color::white());
}

TEST_F(GuiFixture, RotationAboutAPivotThroughTheMatrix) {
  Draw([&] {
    GUIUtility::RotateAroundPivot(90, {100, 100});
    GUI::DrawTexture(Rect(90, 40, 20, 20), Texture2D::Solid("blip", 2, 2, Color::green()));
    GUIUtility::RotateAroundPivot(-90, {100, 100});
    GUI::DrawTexture(Rect(0, 0, 5, 5), Texture2D::Solid("compass", 2, 2, Color::white()));
  });
  auto tex = rec->All(DrawKind::Texture);
  ASSERT_EQ(tex.size(), 2u);
  // The blip above the pivot lands to its right after a quarter turn clockwise.
  Vector2 c = tex[0]->matrix.Apply(tex[0]->rect.center());
  EXPECT_NEAR(c.x, 150, 1e-3);
  EXPECT_NEAR(c.y, 100, 1e-3);
  EXPECT_TRUE(tex[1]->matrix.identity() ||
              (std::abs(tex[1]->matrix.a - 1) < 1e-5f && std::abs(tex[1]->matrix.tx) < 1e-3f));
}

TEST_F(GuiFixture, StylesAndSkinCopiesAreIndependent) {
  GUISkin skin = GUISkin::Default();
  skin.label.fontSize = 18;
  GUIStyle header = skin.label;
  header.fontSize = 35;
  header.alignment = TextAnchor::MiddleCenter;
  header.normal.textColor = Color::white();
  EXPECT_EQ(skin.label.fontSize, 18);
  auto shared = std::make_shared<GUISkin>(skin);
  float sayWidth = 0;
  Draw([&] {
    GUI::SetSkin(shared);
    GUI::Label(Rect(0, 0, 300, 50), "Header", header);
    GUI::Label(Rect(0, 50, 300, 50), "Plain");
    sayWidth = GUI::skin()->label.CalcSize("Say:").x;
  });
  EXPECT_EQ(rec->Find(DrawKind::Label, "Header")->style.fontSize, 35);
  EXPECT_EQ(rec->Find(DrawKind::Label, "Header")->style.alignment, TextAnchor::MiddleCenter);
  EXPECT_EQ(rec->Find(DrawKind::Label, "Plain")->style.fontSize, 18);
  TextSettings ts;
  ts.fontSize = 18;
  EXPECT_NEAR(sayWidth, TextLayout::MeasureWidth("Say:", ts) + skin.label.padding.horizontal(), 1e-3);
  EXPECT_EQ(&skin.GetStyle("BOX"), &skin.box);
}

// A style without a font of its own measures with the skin's font, as it draws with it.
TEST_F(GuiFixture, StylesMeasureWithTheSkinsNamedFont) {
  auto bold = std::make_shared<GUISkin>(GUISkin::Default());
  bold->font = Font::Named("DejaVuSans-Bold", true);
  bold->label.fontSize = 22;
  GUIStyle options = bold->label;  // a copy of the skin's label, no font of its own
  options.alignment = TextAnchor::MiddleCenter;
  ASSERT_EQ(options.font, nullptr);
  float measured = 0;
  Draw([&] {
    GUI::SetSkin(bold);
    measured = options.CalcSize("Quality").x - static_cast<float>(options.padding.horizontal());
    GUI::Label(Rect(0, 0, 400, 40), "Quality", options);
  });
  TextSettings b;
  b.fontSize = 22;
  b.fontStyle = FontStyle::Bold;
  TextSettings regular;
  regular.fontSize = 22;
  EXPECT_FLOAT_EQ(measured, TextLayout::MeasureWidth("Quality", b));
  EXPECT_GT(measured, TextLayout::MeasureWidth("Quality", regular) + 1);
  // What is drawn is as wide as what was measured, in the bold face.
  const DrawCommand* l = rec->Find(DrawKind::Label, "Quality");
  ASSERT_NE(l, nullptr);
  ASSERT_EQ(l->lines.size(), 1u);
  EXPECT_FLOAT_EQ(l->lines[0].width, measured);
  EXPECT_NE(l->lines[0].runs[0].face->path().find("Bold"), std::string::npos);
  EXPECT_EQ(l->style.fontPath, Font::kBoldPath);
}

// GUI.backgroundColor tints backgrounds only; the command carries it for the window to draw.
TEST_F(GuiFixture, BackgroundColorTintsTheBackgroundNotTheText) {
  Draw([&] {
    GUI::SetBackgroundColor(Color::red());
    GUI::Button(Rect(10, 10, 100, 30), "Buy");
  });
  const DrawCommand* b = rec->Find(DrawKind::Button, "Buy");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->style.backgroundTint, Color::red());
  Color swatch = GUISkin::DefaultShared()->button.normal.background->color;
  EXPECT_EQ(b->style.backgroundColor, swatch * Color::red());
  EXPECT_EQ(b->style.textColor, GUISkin::DefaultShared()->button.normal.textColor);
}

TEST_F(GuiFixture, ATextFieldLosesTheFocusOnAPressElsewhere) {
  std::string name = "Player";
  std::string focused;
  int clicks = 0;
  Draw([&] {
    GUI::SetNextControlName("NameField");
    name = GUI::TextField(Rect(10, 10, 200, 30), name, 16);
    if (GUI::Button(Rect(10, 60, 100, 30), "Play")) ++clicks;
    focused = GUI::GetNameOfFocusedControl();
  });
  Click({20, 20});
  EXPECT_EQ(focused, "NameField");
  Click({400, 400});  // nothing there
  EXPECT_EQ(focused, "");
  rec->Type("x");
  Frame();
  EXPECT_EQ(name, "Player");
  Click({20, 20});
  Click({20, 70});  // a button
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(focused, "");
  Click({20, 20});
  Click({25, 25});  // the field itself keeps it
  EXPECT_EQ(focused, "NameField");
}

// Real key input (as the window feeds it): typed into a focused field, the keys do not also reach
// the game, and they do again once the field has lost the focus.
TEST_F(GuiFixture, KeysTypedIntoAFocusedFieldDoNotReachTheGame) {
  std::string name;
  Draw([&] { name = GUI::TextField(Rect(10, 10, 200, 30), name, 16); });
  auto holdW = [&](bool down) {
    app.input.FeedKey(KeyCode::W, down);
    if (down) app.input.FeedText("w");
  };
  holdW(true);
  Frame();
  EXPECT_TRUE(app.input.GetKey(KeyCode::W));  // no field has the focus: the game moves
  holdW(false);
  Frame();
  Click({20, 20});
  holdW(true);
  Frame();
  EXPECT_EQ(name, "w");
  EXPECT_FALSE(app.input.GetKey(KeyCode::W));
  EXPECT_FALSE(app.input.GetKeyDown(KeyCode::W));
  EXPECT_FALSE(app.input.anyKey());
  app.input.FeedText("w");  // held: the key repeats into the field only
  Frame();
  EXPECT_EQ(name, "ww");
  EXPECT_FALSE(app.input.GetKey(KeyCode::W));
  // Mouse buttons still reach the game.
  app.input.FeedMouseButton(1, true);
  Frame();
  EXPECT_TRUE(app.input.GetMouseButton(1));
  app.input.FeedMouseButton(1, false);
  Click({500, 300});
  Frame();
  EXPECT_TRUE(app.input.GetKey(KeyCode::W));  // still held, the field no longer has it
  EXPECT_EQ(name, "ww");
  // A focused field that is no longer drawn does not hold the keyboard.
  Click({20, 20});
  drawer->fn = [] {};
  Frame();
  Frame();
  EXPECT_TRUE(app.input.GetKey(KeyCode::W));
}

TEST_F(GuiFixture, AButtonDisabledBetweenPressAndReleaseDoesNotClick) {
  bool enabled = true;
  int clicks = 0, toggles = 0;
  bool on = false;
  Draw([&] {
    GUI::SetEnabled(enabled);
    if (GUI::Button(Rect(10, 10, 100, 30), "Buy")) ++clicks;
    bool was = on;
    on = GUI::Toggle(Rect(10, 60, 100, 20), on, "Private");
    if (on != was) ++toggles;
  });
  rec->Press({20, 20});
  Frame();
  enabled = false;
  rec->Release({20, 20});
  Frame();
  EXPECT_EQ(clicks, 0);
  enabled = true;
  rec->Press({20, 65});
  Frame();
  enabled = false;
  rec->Release({20, 65});
  Frame();
  EXPECT_EQ(toggles, 0);
  enabled = true;
  Click({20, 20});
  EXPECT_EQ(clicks, 1);
}

TEST_F(GuiFixture, ControlsDrawnInFrontOfAWindowTakeItsPresses) {
  int hud = 0, behind = 0, options = 0;
  Draw([&] {
    // The options window sits further back (depth 150); the HUD's buttons are painted over it.
    GUI::SetDepth(150);
    GUI::Window(
        0, Rect(200, 100, 350, 270),
        [&](int) {
          if (GUI::Button(Rect(15, 130, 25, 25), "<")) ++options;
          if (GUI::Button(Rect(100, 200, 100, 30), "Save")) ++behind;
        },
        "");
    GUI::SetDepth(0);
    if (GUI::Button(Rect(290, 290, 120, 50), "Fire")) ++hud;  // over "Save"
    GUI::Label(Rect(200, 220, 100, 50), "hint");              // a label over "<" lets presses through
  });
  Click({320, 310});
  EXPECT_EQ(hud, 1);
  EXPECT_EQ(behind, 0);
  Click({225, 240});
  EXPECT_EQ(options, 1);
  Click({480, 250});  // the window's free area: nobody's button
  EXPECT_EQ(hud + behind + options, 2);
  // Paint order stays: the window first, the HUD over it.
  auto& list = rec->commands();
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list.front().kind, DrawKind::Window);
  EXPECT_EQ(list.back().visibleText(), "hint");
}

TEST_F(GuiFixture, TouchesAndTheMouseReachTheGuiThroughTheAppInput) {
  rec.reset();
  int clicks = 0;
  auto r = GuiRecorder::Install(app);
  Draw([&] {
    if (GUI::Button(Rect(10, 10, 100, 30), "Go")) ++clicks;
  });
  // Engine coordinates have their origin bottom-left: GUI y 20 is engine y 460.
  app.input.FeedTouchDown(0, {20, 460});
  Frame();
  app.input.FeedTouchUp(0, {20, 460});
  Frame();
  EXPECT_EQ(clicks, 1);
  app.input.FeedMousePosition({30, 465});
  app.input.FeedMouseButton(0, true);
  Frame();
  app.input.FeedMouseButton(0, false);
  Frame();
  EXPECT_EQ(clicks, 2);
}

}  // namespace

namespace {

// Without a GUI service the App's own single pass runs OnGUI; the first GUI call adds the service,
// which drives the passes from the next frame on.
TEST(GuiInstall, FirstCallAddsTheServiceAndPictureButtonsKeepTheirAspect) {
  App app{testing_support::QuietConfig(1, "gui2")};
  App::Scope scope{app};
  app.screen.SetResolution(800, 480, false);
  auto picture = Texture2D::Solid("CounterText", 350, 494, Color::blue());
  auto& d = app.CreateObject("d").AddComponent<Drawer>();
  d.fn = [&] { GUI::Button(Rect(0, 0, 350, 247), picture); };
  app.Step(0.016f);
  auto* service = app.GetService<GuiService>();
  ASSERT_NE(service, nullptr);
  auto rec = std::make_shared<GuiRecorder>();
  service->SetBackend(rec);
  app.Step(0.016f);
  const DrawCommand* b = rec->Find(DrawKind::Button);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->texture->name, "CounterText");
  // Shrunk to fit inside the padding, aspect kept.
  EXPECT_NEAR(b->textureRect.width / b->textureRect.height, 350.0f / 494.0f, 1e-3);
  EXPECT_LE(b->textureRect.height, 247);
}

}  // namespace
