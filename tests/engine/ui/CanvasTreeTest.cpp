// The canvas tree: placements of anchored and pivoted elements, copies, canvas groups, re-parenting,
// the draw walk and pointer input on controls.
#include <gtest/gtest.h>

#include "engine/App.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/CanvasDraw.hpp"
#include "engine/ui/CanvasGroup.hpp"
#include "engine/ui/CanvasInspect.hpp"
#include "engine/ui/CanvasService.hpp"
#include "engine/ui/Draggable.hpp"
#include "engine/ui/GraphicRaycaster.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/InputField.hpp"
#include "engine/ui/Outline.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/Toggle.hpp"
#include "support/QuietConfig.hpp"

using namespace engine;
using namespace engine::ui;

namespace {

// Holds the app and the canvas that each test fills. The scope is declared after the app it refers
// to, so it is also destroyed before it. The canvas pointer stays null until Build runs, and
// Element dereferences it, so Build has to come first in every test.
struct CanvasFixture : ::testing::Test {
  App app{testing_support::QuietConfig(1, "ui")};
  App::Scope scope{app};
  GameObject* canvas = nullptr;

  // Replaces the canvas pointer each time it is called, so Element attaches to the most recently
  // built canvas.
  void Build(int w, int h) {
    app.screen.SetResolution(w, h, false);
    canvas = &app.CreateObject("Canvas");
    auto& c = canvas->AddComponent<Canvas>();
    c.renderMode = RenderMode::ScreenSpaceOverlay;
    c.pixelPerfect = true;
    auto& sc = canvas->AddComponent<CanvasScaler>();
    // With a scale of 1, canvas units and screen pixels are the same, which lets the tests compare
    // sizes and positions with screen rectangles without converting.
    sc.scaleFactor = 1;
    sc.referencePixelsPerUnit = 100;
    canvas->AddComponent<GraphicRaycaster>();
  }

  // An element as the HUD builds one: at the origin, child of the canvas, anchors and pivot set
  // before the world position.
  template <class G>
  G& Element(const std::string& name, Vector2 anchor, Vector2 size, Vector2 pivot, Vector2 pos) {
    // The position comes last because it places the pivot: with pivot (1, 0), width 350 and x =
    // 990, the rectangle starts at 640. The one anchor point serves as both minimum and maximum,
    // so the size delta is the element's full size and does not depend on the canvas.
    GameObject& o = app.CreateObject(name);
    o.transform().SetParent(&canvas->transform());
    G& g = o.AddComponent<G>();
    auto& rt = RectTransform::Of(o);
    rt.SetSizeDelta(size);
    rt.SetAnchors(anchor, anchor);
    rt.SetPivot(pivot);
    o.transform().SetPosition({pos.x, pos.y, 0});
    return g;
  }
};

// The expected x and y are the lower-left corner, with y growing upwards. A failure is reported at
// a line in this helper, not at its caller, so callers that loop add a SCOPED_TRACE.
void ExpectRect(Rect r, float x, float y, float w, float h) {
  EXPECT_FLOAT_EQ(r.x, x);
  EXPECT_FLOAT_EQ(r.y, y);
  EXPECT_FLOAT_EQ(r.width, w);
  EXPECT_FLOAT_EQ(r.height, h);
}

TEST_F(CanvasFixture, AnchoredPivotedPlacementsOnEvenAndOddWidths) {
  struct Case {
    int w, h;
  };
  for (Case sc : {Case{1000, 562}, Case{1001, 563}}) {
    SCOPED_TRACE(sc.w);
    Build(sc.w, sc.h);
    float W = static_cast<float>(sc.w), H = static_cast<float>(sc.h);
    // The division is done on integers before the cast, so 1001 gives 500 and 563 gives 281, while
    // W / 2 gives 500.5.
    float halfW = static_cast<float>(sc.w / 2), halfH = static_cast<float>(sc.h / 2);
    // Hangs from its top centre: at 1000 by 562 the pivot is at (485, 553), so the rectangle
    // starts at 485 - 260 = 225 and 553 - 35 = 518.
    auto& round = Element<Image>("RoundIcon", {0.5f, 1}, {520, 35}, {0.5f, 1}, {halfW - 15, H - 9});
    auto& hp = Element<Text>("HPText", {0, 0}, {100, 50}, {0, 0}, {62, 11});
    auto& weapon = Element<Text>("WeaponAndAmmo", {1, 0}, {350, 50}, {1, 0}, {W - 10, 10});
    // The pivot is the top-left corner, at y = 281 * 0.75 - 3.5 = 207.25, so the lower edge is at
    // 199.75. The fraction has to survive: screenRect does not round to whole pixels, although
    // Build turns pixelPerfect on.
    auto& bomb = Element<Image>("BombI", {0.5f, 0}, {4, 7.5f}, {0, 1}, {halfW - 141, halfH * 0.75f - 3.5f});
    auto& red = Element<Image>("Red Screen", {0.5f, 0.5f}, {64, 64}, {0.5f, 0.5f}, {W / 2, H / 2});
    ExpectRect(round.rectTransform().screenRect(), halfW - 15 - 260, H - 9 - 35, 520, 35);
    ExpectRect(hp.rectTransform().screenRect(), 62, 11, 100, 50);
    ExpectRect(weapon.rectTransform().screenRect(), W - 10 - 350, 10, 350, 50);
    ExpectRect(bomb.rectTransform().screenRect(), halfW - 141, halfH * 0.75f - 3.5f - 7.5f, 4, 7.5f);
    ExpectRect(red.rectTransform().screenRect(), W / 2 - 32, H / 2 - 32, 64, 64);
    if (sc.w % 2 == 1) {
      // Integer halving lands half a pixel left of the true centre; W/2 placements are exact.
      EXPECT_FLOAT_EQ(round.rectTransform().screenRect().center().x + 15, W / 2 - 0.5f);
      EXPECT_FLOAT_EQ(red.rectTransform().screenRect().center().x, W / 2);
    }
    // The anchored position counts from the anchor: (1, 0) anchors measure from the bottom-right.
    EXPECT_EQ(weapon.rectTransform().anchoredPosition(), Vector2(-10, 10));
    DestroyImmediate(canvas);
    for (auto* o : {&round.gameObject(), &hp.gameObject(), &weapon.gameObject(), &bomb.gameObject(), &red.gameObject()})
      DestroyImmediate(o);
  }
}

TEST_F(CanvasFixture, StretchedElementCoversTheCanvasAndFollowsAResize) {
  Build(1000, 562);
  GameObject& flash = app.CreateObject("FlashBang");
  flash.transform().SetParent(&canvas->transform());
  auto& img = flash.AddComponent<Image>();
  auto& rt = img.rectTransform();
  // Anchors at opposite corners tie each edge to the matching canvas edge, and the offsets are
  // distances from those anchors, so zero offsets mean full cover at any resolution.
  rt.SetAnchorMin({0, 0});
  rt.SetAnchorMax({1, 1});
  rt.SetOffsetMin({0, 0});
  rt.SetOffsetMax({0, 0});
  // Set after the offsets on purpose to the test below: changing the pivot must leave the
  // rectangle where the offsets put it.
  rt.SetPivot({0.5f, 0.5f});
  ExpectRect(rt.screenRect(), 0, 0, 1000, 562);
  EXPECT_FLOAT_EQ(canvas->GetComponent<Canvas>()->pixelRect().width, 1000);
  // No frame is stepped before the next check, so the rectangle has to follow the new resolution
  // as soon as it is read.
  app.screen.SetResolution(800, 480, false);
  ExpectRect(rt.screenRect(), 0, 0, 800, 480);
}

TEST_F(CanvasFixture, CopiedSubtreeKeepsPlacementAndStyles) {
  Build(1000, 562);
  auto& cash = Element<Text>("CashText", {0, 0}, {200, 50}, {0, 0}, {253, 10});
  cash.fontSize = 29;
  cash.color = Color::white();
  cash.alignment = gui::TextAnchor::LowerLeft;
  cash.text = "800";
  GameObject& child = app.CreateObject("Inner");
  child.transform().SetParent(&cash.transform());
  auto& inner = child.AddComponent<Image>();
  inner.color = Color::red();
  RectTransform::Of(child).SetSizeDelta({10, 10});
  child.transform().SetPosition({300, 30, 0});

  // The clone goes under the same canvas and is given no position, so its placement must come from
  // the original, along with the text styles and the child.
  GameObject& copy = cash.gameObject().Clone("AddMoreCashText", &canvas->transform());
  auto* t = copy.GetComponent<Text>();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->fontSize, 29);
  EXPECT_EQ(t->alignment, gui::TextAnchor::LowerLeft);
  EXPECT_EQ(t->text, "800");
  ExpectRect(RectTransform::Of(copy).screenRect(), 253, 10, 200, 50);
  ASSERT_EQ(copy.transform().childCount(), 1);
  GameObject& innerCopy = copy.transform().GetChild(0)->gameObject();
  EXPECT_EQ(innerCopy.name(), "Inner");
  // The child was put at (300, 30) with its pivot at the centre, so a 10 by 10 rectangle starts 5
  // lower on each axis.
  ExpectRect(Inspect(innerCopy).rect, 295, 25, 10, 10);
  EXPECT_EQ(Inspect(innerCopy).color, Color::red());
  // Moving the copy moves its subtree; the original stays.
  copy.transform().SetPosition({275, 35, 0});
  ExpectRect(RectTransform::Of(copy).screenRect(), 275, 35, 200, 50);
  // The copy moved by (22, 25), from (253, 10) to (275, 35), and its child moves by the same
  // amount: 295 + 22 = 317 and 25 + 25 = 50.
  ExpectRect(Inspect(innerCopy).rect, 317, 50, 10, 10);
  ExpectRect(cash.rectTransform().screenRect(), 253, 10, 200, 50);
}

TEST_F(CanvasFixture, ShadowedTextMovesAndHidesWithItsShadow) {
  Build(1000, 562);
  auto& main = Element<Text>("BuyMenuText", {0.5f, 0}, {400, 50}, {0.5f, 0}, {500, 100});
  // Cloned before the text is moved under it. The shadow becomes the parent, so moving or hiding
  // that one object acts on both.
  GameObject& shadow = main.gameObject().Clone("BuyMenuTextShadow", &canvas->transform());
  shadow.transform().SetPosition({501, 99, 0});
  // Without a second argument SetParent keeps the world placement: the text still starts at 500 -
  // 200 = 300, although its new parent sits at (501, 99).
  main.transform().SetParent(&shadow.transform());
  ExpectRect(main.rectTransform().screenRect(), 300, 100, 400, 50);
  shadow.transform().SetPosition({511, 99, 0});
  ExpectRect(main.rectTransform().screenRect(), 310, 100, 400, 50);
  // Only the parent is switched off. The text's own active flag is not touched, yet it must count
  // as hidden.
  shadow.SetActive(false);
  EXPECT_FALSE(Inspect(main.gameObject()).visible);
}

TEST_F(CanvasFixture, ReparentingWithAndWithoutKeepingTheWorldPlacement) {
  Build(1000, 562);
  GameObject& root = app.CreateObject("CrosshairRoot");
  root.transform().SetParent(&canvas->transform());
  RectTransform::Of(root);
  root.transform().SetPosition({100, 100, 0});
  auto& bar = Element<Image>("Crosshair 0", {0.5f, 0.5f}, {3.5f, 9.5f}, {0.5f, 0}, {400, 300});
  // Passing true keeps the world placement, so the local position is recomputed against the root
  // and the bar stays centred on x = 400.
  bar.transform().SetParent(&root.transform(), true);
  ExpectRect(bar.rectTransform().screenRect(), 400 - 1.75f, 300, 3.5f, 9.5f);
  auto& other = Element<Image>("Other", {0.5f, 0.5f}, {10, 10}, {0.5f, 0.5f}, {600, 300});
  Vector3 local = other.transform().localPosition();
  // Passing false carries the local position over unchanged, so the element jumps on screen. The
  // value is read beforehand to compare with.
  other.transform().SetParent(&root.transform(), false);
  EXPECT_EQ(other.transform().localPosition(), local);
  // Kept local values: the pivot now sits relative to the new parent's pivot.
  Rect rr = RectTransform::Of(root).screenRect();
  // Both elements have their pivots at their centres, so the distance between the two centres is
  // exactly the local x.
  EXPECT_FLOAT_EQ(other.rectTransform().screenRect().center().x, rr.center().x + local.x);
}

TEST_F(CanvasFixture, RotatedBarsAndWorldCorners) {
  Build(1000, 562);
  auto& bar = Element<Image>("HitDetector 2", {0.5f, 0.5f}, {128, 31}, {0.5f, 0}, {500 - 156, 281});
  bar.transform().SetLocalEulerAngles({0, 0, 90});
  // Corners are numbered in the element's own frame, before rotation: 0 is the lower left and 2
  // the upper right. Relative to the pivot these are (-64, 0) and (64, 31), and a quarter turn
  // takes (x, y) to (-y, x), giving (0, -64) and (-31, 64).
  Vector3 c[4];
  bar.rectTransform().GetWorldCorners(c);
  // Turned a quarter counter-clockwise about its pivot (bottom centre): it grows to the left.
  EXPECT_NEAR(c[0].x, 344, 1e-3);
  EXPECT_NEAR(c[0].y, 281 - 64, 1e-3);
  EXPECT_NEAR(c[2].x, 344 - 31, 1e-3);
  EXPECT_NEAR(c[2].y, 281 + 64, 1e-3);
  auto items = CollectCanvasDraw(app);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_NEAR(items[0].rotation, 90, 1e-3);
}

TEST_F(CanvasFixture, CanvasGroupAlphaAppliesToChildrenUnlessIgnored) {
  Build(1000, 562);
  auto& flash = Element<Image>("FlashBang", {0.5f, 0.5f}, {100, 100}, {0.5f, 0.5f}, {500, 281});
  auto& group = flash.gameObject().AddComponent<CanvasGroup>();
  group.alpha = 0.25f;
  GameObject& child = app.CreateObject("Child");
  child.transform().SetParent(&flash.transform());
  auto& ci = child.AddComponent<Image>();
  ci.color = Color(1, 0, 0, 0.8f);
  GameObject& free = app.CreateObject("Free");
  free.transform().SetParent(&flash.transform());
  auto& fi = free.AddComponent<Image>();
  // This group keeps its own alpha of 1 and cuts the chain upwards, so the image below the
  // quarter-transparent parent is still drawn fully opaque.
  free.AddComponent<CanvasGroup>().ignoreParentGroups = true;
  EXPECT_FLOAT_EQ(Inspect(flash.gameObject()).color.a, 0.25f);
  // The image's own alpha times the parent group's: 0.8 * 0.25 = 0.2.
  EXPECT_FLOAT_EQ(Inspect(child).color.a, 0.2f);
  EXPECT_FLOAT_EQ(fi.drawColor().a, 1.0f);
  // Takes both the flash and its child to zero, leaving only the element that ignores its parent's
  // group.
  group.alpha = 0;
  auto items = CollectCanvasDraw(app);
  ASSERT_EQ(items.size(), 1u);  // transparent ones are left out of drawing
  EXPECT_EQ(items[0].name, "Free");
}

TEST_F(CanvasFixture, DrawWalkOrderTextsAndOutline) {
  Build(1000, 562);
  auto& a = Element<Text>("KilledShowText", {0.5f, 1}, {500, 66}, {0.5f, 1}, {500, 477});
  // The colour tag splits the line into two runs and is itself removed from their text. The second
  // run starts with the space that followed the closing tag.
  a.text = "<color=#FF0000>Ace</color> killed";
  a.fontSize = 50;
  a.fontStyle = gui::FontStyle::Italic;
  a.alignment = gui::TextAnchor::UpperCenter;
  auto& out = a.gameObject().AddComponent<Outline>();
  out.effectDistance = {1.5f, -1.5f};
  out.effectColor = Color(0, 0, 0, 1);
  auto& b = Element<Image>("Hp Icon", {0, 0}, {121, 37}, {0, 0}, {16.5f, 10.6f});
  b.sprite = Sprite::Of(Texture2D::Solid("hp", 4, 4, Color::green()));
  auto& hidden = Element<Image>("Sniper Scope", {0.5f, 0.5f}, {64, 64}, {0.5f, 0.5f}, {500, 281});
  // An inactive element is left out of the draw list and reported as not visible, but FindElement
  // must still return it.
  hidden.gameObject().SetActive(false);
  auto items = CollectCanvasDraw(app);
  ASSERT_EQ(items.size(), 2u);
  // Siblings are listed in the order they were created under the canvas.
  EXPECT_EQ(items[0].name, "KilledShowText");
  EXPECT_EQ(items[1].name, "Hp Icon");
  EXPECT_EQ(items[1].sprite->name, "hp");
  const CanvasDrawItem& t = items[0];
  EXPECT_TRUE(t.outline);
  EXPECT_EQ(t.outlineDistance, Vector2(1.5f, -1.5f));
  // The italic style does not select another font file; the path stays the regular one.
  EXPECT_EQ(t.fontPath, gui::Font::kRegularPath);
  ASSERT_EQ(t.lines.size(), 1u);
  ASSERT_EQ(t.lines[0].runs.size(), 2u);
  EXPECT_EQ(t.lines[0].runs[0].text, "Ace");
  EXPECT_EQ(t.lines[0].runs[0].color, Color::red());
  EXPECT_EQ(t.lines[0].runs[1].text, " killed");
  // Centred: equal room on both sides.
  float left = t.lines[0].runs[0].x, right = 500 - (t.lines[0].runs[1].x + t.lines[0].runs[1].width);
  // Run positions count from the element's left edge, so the right gap is its width of 500 less
  // the end of the last run.
  EXPECT_NEAR(left, right, 0.01);
  EXPECT_FALSE(Inspect(hidden.gameObject()).visible);
  EXPECT_TRUE(Inspect(b.gameObject()).visible);
  EXPECT_EQ(FindElement(app, "Sniper Scope"), &hidden.gameObject());
}

// A fading text's outline fades with it once, and a canvas group fades every outline.
TEST_F(CanvasFixture, OutlineAlphaTakesTheGraphicsAndTheGroupsAlphaOnce) {
  Build(1000, 562);
  GameObject& group = app.CreateObject("Group");
  group.transform().SetParent(&canvas->transform());
  RectTransform::Of(group);
  group.AddComponent<CanvasGroup>().alpha = 0.5f;
  struct Case {
    bool useGraphicAlpha;
    float expected;
  };
  // The outline's own 0.8 is always scaled by the group's 0.5, giving 0.4; with useGraphicAlpha
  // the text's 0.5 comes in as well, giving 0.2. Taking either factor twice would miss these
  // values.
  for (Case c : {Case{true, 0.8f * 0.5f * 0.5f}, Case{false, 0.8f * 0.5f}}) {
    SCOPED_TRACE(c.useGraphicAlpha);
    GameObject& o = app.CreateObject("Killed");
    o.transform().SetParent(&group.transform());
    auto& t = o.AddComponent<Text>();
    t.text = "killed";
    t.color = Color(1, 1, 1, 0.5f);
    auto& ol = o.AddComponent<Outline>();
    ol.effectColor = Color(0, 0, 0, 0.8f);
    ol.useGraphicAlpha = c.useGraphicAlpha;
    auto items = CollectCanvasDraw(app);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_FLOAT_EQ(items[0].outlineColor.a, c.expected);
    // Removed before the next pass, which again expects a single item in the draw list.
    DestroyImmediate(&o);
  }
}

TEST_F(CanvasFixture, LayersOfTheWholeTree) {
  Build(1000, 562);
  auto& a = Element<Image>("A", {0, 0}, {1, 1}, {0, 0}, {0, 0});
  GameObject& c = app.CreateObject("C");
  c.transform().SetParent(&a.transform());
  // The walk must reach the grandchild too, which is a plain object without any graphic.
  SetLayerRecursively(*canvas);
  EXPECT_EQ(canvas->layer(), kUILayer);
  EXPECT_EQ(a.gameObject().layer(), 5);
  EXPECT_EQ(c.layer(), 5);
}

// A finger down and up at `p`, a frame each.
void Tap(App& app, Vector2 p) {
  app.input.FeedTouchDown(0, p);
  // The press needs a frame of its own before the release is fed. Clicks and toggles have been
  // delivered by the time the second step returns, so callers can check right after Tap.
  app.Step(0.016f);
  app.input.FeedTouchUp(0, p);
  app.Step(0.016f);
}

TEST_F(CanvasFixture, ButtonsClickOnAReleaseOverThemWhileInteractable) {
  Build(1000, 562);
  // Covers x 10 to 110 and y 10 to 50, so (50, 30) is on the button and (500, 300) well off it.
  auto& img = Element<Image>("Play", {0, 0}, {100, 40}, {0, 0}, {10, 10});
  auto& button = img.gameObject().AddComponent<Button>();
  int clicks = 0;
  button.onClick.AddListener([&] { ++clicks; });
  app.Step(0.016f);

  Tap(app, {50, 30});
  EXPECT_EQ(clicks, 1);
  button.interactable = false;
  Tap(app, {50, 30});
  EXPECT_EQ(clicks, 1);
  // A press that slides off before the release is no click.
  button.interactable = true;
  app.input.FeedTouchDown(0, {50, 30});
  app.Step(0.016f);
  app.input.FeedTouchMove(0, {500, 300});
  app.Step(0.016f);
  app.input.FeedTouchUp(0, {500, 300});
  app.Step(0.016f);
  EXPECT_EQ(clicks, 1);
}

TEST_F(CanvasFixture, TogglesFlipOnATapUnlessTheirGroupIsNotInteractable) {
  Build(1000, 562);
  auto& timg = Element<Image>("High", {0, 0}, {30, 30}, {0, 0}, {200, 10});
  auto& toggle = timg.gameObject().AddComponent<Toggle>();
  // Starts the toggle off without a notification, so the list holds only what the taps cause.
  toggle.SetIsOnWithoutNotify(false);
  std::vector<bool> changes;
  toggle.onValueChanged.AddListener([&](bool on) { changes.push_back(on); });
  app.Step(0.016f);

  Tap(app, {210, 20});
  EXPECT_TRUE(toggle.isOn());
  EXPECT_EQ(changes, std::vector<bool>{true});
  // A canvas group that is not interactable turns its controls off.
  auto& g = timg.gameObject().AddComponent<CanvasGroup>();
  // The toggle is on and would flip off on the next tap, so staying on shows that the group
  // blocked it.
  g.interactable = false;
  Tap(app, {210, 20});
  EXPECT_TRUE(toggle.isOn());
}

// Low / Medium / High in one group: a tap on one turns the one that was on off (its listener
// hears it), a tap on the one that is on leaves it on, and setting one without notifying still
// keeps the group to one.
TEST_F(CanvasFixture, ATogglesGroupKeepsOneOnAndTellsTheOneTurnedOff) {
  Build(1000, 562);
  auto& group = canvas->AddComponent<ToggleGroup>();
  std::vector<Toggle*> toggles;
  std::vector<std::string> heard;
  for (int i = 0; i < 3; ++i) {
    const std::string name = i == 0 ? "Low" : i == 1 ? "Medium" : "High";
    // The three boxes start at x = 10, 110 and 210 and are 30 wide, so taps at 20, 120 and 220
    // each hit one.
    auto& img = Element<Image>(name, {0, 0}, {30, 30}, {0, 0}, {10 + 100.0f * i, 10});
    auto& t = img.gameObject().AddComponent<Toggle>();
    t.SetIsOnWithoutNotify(false);
    t.SetGroup(&group);
    // The name is captured by value because it ends with the loop pass, while the listener is
    // called later. The list is captured by reference and outlives the loop.
    t.onValueChanged.AddListener([&heard, name](bool on) { heard.push_back(name + (on ? " on" : " off")); });
    toggles.push_back(&t);
  }
  app.Step(0.016f);
  auto on = [&] {
    std::string s;
    for (Toggle* t : toggles) s += t->isOn() ? '1' : '0';
    return s;
  };
  EXPECT_EQ(on(), "000");
  Tap(app, {20, 20});
  EXPECT_EQ(on(), "100");
  Tap(app, {120, 20});
  EXPECT_EQ(on(), "010");
  // The toggle being turned off is told before the one being turned on.
  EXPECT_EQ(heard, (std::vector<std::string>{"Low on", "Low off", "Medium on"}));
  Tap(app, {120, 20});
  EXPECT_EQ(on(), "010") << "the choice stands";
  // The silent call also turns Medium off silently: the count of heard events stays at 3, which
  // also covers the repeated tap before it.
  toggles[2]->SetIsOnWithoutNotify(true);
  EXPECT_EQ(on(), "001");
  EXPECT_EQ(heard.size(), 3u);
  EXPECT_EQ(group.ActiveToggles(), std::vector<Toggle*>{toggles[2]});
  // With this set, a tap on the toggle that is on turns it off and leaves the group with none.
  group.allowSwitchOff = true;
  Tap(app, {220, 20});
  EXPECT_EQ(on(), "000");
}

// The shop's turning preview: a press that moves past the threshold drags (every movement
// reported, the first one counted from the press), the release ends it and clicks nothing; a
// tap still clicks the button on the preview; the mouse drags alike.
TEST_F(CanvasFixture, APressThatMovesOnADraggableDragsItAndClicksNothing) {
  Build(1000, 562);
  auto& preview = Element<Image>("Preview", {0, 0}, {300, 200}, {0, 0}, {100, 100});
  auto& drag = preview.gameObject().AddComponent<Draggable>();
  auto& bimg = Element<Image>("Buy", {0, 0}, {80, 30}, {0, 0}, {120, 110});
  // The button keeps its place, x 120 to 200 and y 110 to 140, but is now a child of the preview.
  // A press on it can therefore start a drag on its parent.
  bimg.transform().SetParent(&preview.transform());
  int clicks = 0;
  bimg.gameObject().AddComponent<Button>().onClick.AddListener([&] { ++clicks; });
  std::vector<std::string> heard;
  // A signed sum of horizontal movement, so moving back reduces it and the total equals the
  // current x less the x of the press.
  float dragged = 0;
  drag.onBeginDrag.AddListener([&](Vector2 p) { heard.push_back("begin " + std::to_string(static_cast<int>(p.x))); });
  drag.onDrag.AddListener([&](Vector2 d) { dragged += d.x; });
  drag.onEndDrag.AddListener([&](Vector2 p) { heard.push_back("end " + std::to_string(static_cast<int>(p.x))); });
  app.Step(0.016f);

  app.input.FeedTouchDown(0, {150, 120});  // on the button
  app.Step(0.016f);
  app.input.FeedTouchMove(0, {156, 120});  // a shaky tap: no drag yet
  app.Step(0.016f);
  EXPECT_TRUE(heard.empty());
  // The drag begins at the press position, 150, not where the threshold was passed. The first
  // movement reported is 190 - 150 = 40 and includes the 6 units held back earlier.
  app.input.FeedTouchMove(0, {190, 125});
  app.Step(0.016f);
  EXPECT_EQ(heard, std::vector<std::string>{"begin 150"});
  EXPECT_FLOAT_EQ(dragged, 40);
  app.input.FeedTouchMove(0, {170, 125});
  app.Step(0.016f);
  EXPECT_FLOAT_EQ(dragged, 20);
  // The release itself moves from 170 to 150, and that last -20 is still reported, which brings
  // the sum to 0 before the end event.
  app.input.FeedTouchUp(0, {150, 125});  // back over the button: still no click
  app.Step(0.016f);
  EXPECT_EQ(heard, (std::vector<std::string>{"begin 150", "end 150"}));
  EXPECT_FLOAT_EQ(dragged, 0);
  EXPECT_EQ(clicks, 0);
  app.Step(0.016f);
  // The suppressed click belonged to the dragged press only; a new press on the same button clicks
  // again.
  Tap(app, {150, 120});
  EXPECT_EQ(clicks, 1);

  // The mouse, in frames without touches.
  app.input.FeedMousePosition({300, 200});
  app.input.FeedMouseButton(0, true);
  app.Step(0.016f);
  // The press at (300, 200) was on the preview but off the button. The sum stood at 0, so this
  // movement alone makes it -50.
  app.input.FeedMousePosition({250, 200});
  app.Step(0.016f);
  app.input.FeedMouseButton(0, false);
  app.Step(0.016f);
  EXPECT_FLOAT_EQ(dragged, -50);
  EXPECT_EQ(heard.back(), "end 250");
}

TEST_F(CanvasFixture, InputFieldsTakeFocusOnATapAndKeepTheirLimitInCharacters) {
  Build(1000, 562);
  auto& fimg = Element<Image>("Name", {0, 0}, {200, 30}, {0, 0}, {300, 10});
  auto& label = Element<Text>("NameText", {0, 0}, {200, 30}, {0, 0}, {300, 10});
  // The label lies exactly over the field's image, so it must let the tap through to the field.
  label.raycastTarget = false;
  auto& field = fimg.gameObject().AddComponent<InputField>();
  field.textComponent = &label;
  field.characterLimit = 5;
  app.Step(0.016f);

  Tap(app, {350, 20});
  EXPECT_TRUE(field.isFocused());
  // Only five characters fit, so the text is cut to its first five and the rest is dropped, not
  // kept for later.
  app.input.FeedText("Playerğ1");
  app.Step(0.016f);
  EXPECT_EQ(field.text(), "Playe");
  EXPECT_EQ(label.text, "Playe");
  app.input.TapKey(KeyCode::Backspace);
  app.Step(0.016f);
  EXPECT_EQ(field.text(), "Play");
  // One place is free after the backspace. The letter ğ takes two bytes in UTF-8 but counts as one
  // character, so it fits and the x is dropped; a limit in bytes would have refused it.
  app.input.FeedText("ğx");
  app.Step(0.016f);
  EXPECT_EQ(field.text(), "Playğ");
}

}  // namespace
