// The HUD canvas as RoomUI builds it: every element's name, screen rectangle and colour on the
// 1000 x 562 screen, the banner offset, the odd-width half pixel, the hint shadows and the button areas.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "account/Bridge.hpp"
#include "engine/App.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/CanvasGroup.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"
#include "hud/RoomUI.hpp"
#include "match/GameSettings.hpp"
#include "support/QuietConfig.hpp"

using namespace engine;

namespace {

// `ui` is null until Build runs, so each test calls Build first, with the screen size it wants to
// examine.
struct Hud : ::testing::Test {
  App app{testing_support::QuietConfig(1, "hud")};
  App::Scope scope{app};
  RoomUI* ui = nullptr;

  // The size and the banner flag are set before the component is added, because the tree is laid
  // out from them when it starts. The flag is written on every call, false included, so no test
  // depends on a value left there earlier.
  void Build(int w, int h, bool banner = false) {
    app.screen.SetResolution(w, h, false);
    Quorvel::Bridge::Get().fullbanner = banner;
    ui = &app.CreateObject("RoomController").AddComponent<RoomUI>();
    app.Step(0.02f);  // Start builds the tree
  }
  // An element of the HUD tree by name, hidden ones included.
  static GameObject& Obj(const char* name) {
    GameObject* canvas = GameObject::Find("Canvas");
    // Throwing makes a missing element fail the test with a message instead of a null dereference
    // further on.
    if (!canvas) throw std::runtime_error("no canvas");
    if (canvas->name() == name) return *canvas;
    // A depth-first search in which the first match wins, so a name used twice would hide the
    // later element. It walks the child lists, which hold inactive objects as well. A
    // std::function is used because the lambda has to call itself.
    std::function<GameObject*(Transform&)> find = [&](Transform& t) -> GameObject* {
      for (int i = 0; i < t.childCount(); ++i) {
        Transform& c = *t.GetChild(i);
        if (c.gameObject().name() == name) return &c.gameObject();
        if (GameObject* o = find(c)) return o;
      }
      return nullptr;
    };
    GameObject* o = find(canvas->transform());
    if (!o) throw std::runtime_error(std::string("no element ") + name);
    return *o;
  }
  // Gives the final place on the screen in pixels, after anchors, pivots and parents have been
  // applied, so the tables need not know how an element is nested.
  static Rect ScreenRect(const char* name) { return ui::RectTransform::Of(Obj(name)).screenRect(); }
};

// The name is added to each check, since one loop runs through many elements. The tolerance
// absorbs float rounding but still separates half-pixel differences.
void ExpectRect(const char* name, Rect got, Rect want) {
  EXPECT_NEAR(got.x, want.x, 1e-3) << name;
  EXPECT_NEAR(got.y, want.y, 1e-3) << name;
  EXPECT_NEAR(got.width, want.width, 1e-3) << name;
  EXPECT_NEAR(got.height, want.height, 1e-3) << name;
}

TEST_F(Hud, ElementTableOn1000x562) {
  Build(1000, 562);
  const GameSettings& gs = GameSettings::Get();
  const Color yellow{1, 0.92156863f, 0.015686275f, 1};
  // The rectangles follow from pivot and size. BombBorder hangs from its pivot (500, 210.75): 500
  // - 291 / 2 = 354.5 and 210.75 - 15 = 195.75. Red Screen is centred: 500 - 32 = 468 and 281 - 32
  // = 249. KilledShowText has its top at 281 * 1.7 = 477.7 and is 562 / 8.5, about 66.1, high.
  struct Row {
    const char* name;
    Rect rect;  // screen pixels, origin bottom-left
  } rows[] = {
      {"RoundIcon", {225, 518, 520, 35}},          // pivot (485, 553)
      {"BombBorder", {354.5f, 195.75f, 291, 15}},  // pivot (500, 210.75)
      {"BombI", {359, 199.75f, 4, 7.5f}},          // top-left at (359, 207.25)
      {"BombRound", {225, 469, 520, 57}},
      {"BombRoundIcon", {452.5f, 482, 65, 50}},
      {"FFARound", {225, 507.4f, 520, 57}},
      {"RoundTimeText", {450, 502, 100, 50}},
      {"RoundCounterScoreText", {362, 517, 60, 35}},
      {"RoundTerorScoreText", {603, 517, 60, 35}},
      {"HPText", {62, 11, 100, 50}},
      {"CashText", {253, 10, 200, 50}},
      {"AddMoreCashText", {275, 35, 200, 50}},
      {"KilledShowText", {250, 281 * 1.7f - 562 / 8.5f, 500, 562 / 8.5f}},
      {"WeaponAndAmmo", {640, 10, 350, 50}},
      {"Red Screen", {468, 249, 64, 64}},
      {"Hp Icon", {16.5f, 10.678f, 121, 37}},
      {"Cash Icon", {196.5f, 10.678f, 121, 37}},
      {"ShieldIcon", {484, 10, 32, 32}},
      {"BuyIcon", {487.5f, 159, 25, 25}},
      {"RrespawnTimeText", {365, 462, 350, 25}},
      {"RrespawnTimeTextShadow", {366, 461, 350, 25}},
      {"BuyMenuText", {300, 100, 400, 50}},
      {"ShieldTextShadow", {301, 34, 400, 50}},
      {"Sniper Scope", {468, 249, 64, 64}},
      {"Moviment Circle", {48.75f, 62.5f, 210, 210}},
      {"Moviment Button", {103.75f, 117.5f, 100, 100}},
      {"Fire button background", {655, 96.25f, 110, 110}},
      {"Fire button icon", {658, 98.25f, 105, 105}},
  };
  for (const Row& r : rows) ExpectRect(r.name, ScreenRect(r.name), r.rect);

  EXPECT_EQ(Obj("RoundTimeText").GetComponent<ui::Text>()->text, "00:00");
  EXPECT_EQ(Obj("RoundTimeText").GetComponent<ui::Text>()->color, Color(1, 0, 0, 1));
  EXPECT_EQ(Obj("RoundTimeText").GetComponent<ui::Text>()->fontSize, 26);
  EXPECT_EQ(Obj("BombBorder").GetComponent<ui::Image>()->color, yellow);
  EXPECT_EQ(Obj("ShieldIcon").GetComponent<ui::Image>()->color, gs.HUDColor);
  EXPECT_EQ(Obj("BuyIcon").GetComponent<ui::Image>()->color, gs.buyColor);
  EXPECT_EQ(Obj("WeaponAndAmmo").GetComponent<ui::Text>()->color, gs.HUDColor);
  // This image is invisible through its zero alpha and not by being switched off, unlike the
  // elements in the hidden list further down.
  EXPECT_EQ(Obj("Red Screen").GetComponent<ui::Image>()->color, Color(1, 1, 1, 0));
  EXPECT_EQ(Obj("HitDetector 2").GetComponent<ui::Image>()->color, Color(1, 1, 1, 0));
  EXPECT_EQ(Obj("KilledShowText").GetComponent<ui::Text>()->fontStyle, gui::FontStyle::Italic);
  EXPECT_EQ(Obj("AddMoreCashText").GetComponent<ui::Text>()->fontSize, 29);
  // The flash already covers the whole screen and is held back only by its group's alpha, so
  // raising that one value is enough to show it.
  EXPECT_FLOAT_EQ(Obj("FlashBang").GetComponent<ui::CanvasGroup>()->alpha, 0);
  ExpectRect("FlashBang", ScreenRect("FlashBang"), {0, 0, 1000, 562});

  // Initially hidden, and the whole tree on the user-interface layer.
  for (const char* hidden : {"BombBorder", "BombI", "Sniper Scope"}) EXPECT_FALSE(Obj(hidden).activeSelf()) << hidden;
  // Visits inactive branches too, so an element that is hidden at the start cannot miss the layer
  // unnoticed.
  std::function<void(Transform&)> expectUILayer = [&](Transform& t) {
    EXPECT_EQ(t.gameObject().layer(), ui::kUILayer) << t.gameObject().name();
    for (int i = 0; i < t.childCount(); ++i) expectUILayer(*t.GetChild(i));
  };
  expectUILayer(Obj("Canvas").transform());

  // Report arrays take their lengths from the match blackboard.
  EXPECT_EQ(ui->actionReports.size(), 3u);
  EXPECT_EQ(ui->actionWeaponsReports.size(), 5u);
  EXPECT_EQ(ui->chatMessages.size(), 3u);
}

TEST_F(Hud, CrosshairBarsAndHitMarkers) {
  Build(1000, 562);
  const GameSettings& gs = GameSettings::Get();
  Transform& root = Obj("CrosshairRoot").transform();
  // The count must be exact before the loop, which compares bars and sizes by index.
  ASSERT_EQ(root.childCount(), 8);
  const Vector2 sizes[8] = {{3.5f, 9}, {3.5f, 9.5f}, {4, 9.5f}, {4, 9.5f},
                            {2.5f, 8}, {2.5f, 8.5f}, {2, 8.5f}, {2, 8.5f}};
  for (int i = 0; i < 8; ++i) {
    ui::Image* bar = ui->crosshairSet[static_cast<size_t>(i)];
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->gameObject().name(), "Crosshair " + std::to_string(i));
    EXPECT_EQ(bar->transform().parent(), &root);
    // Bars 0 to 3 are black and bars 4 to 7 carry the buy colour. Each black one is larger than
    // its coloured partner: bar 0 is 3.5 x 9 against 2.5 x 8 for bar 4, and bar 2 is 4 x 9.5
    // against 2 x 8.5 for bar 6.
    EXPECT_EQ(bar->color, i < 4 ? Color(0, 0, 0, 1) : gs.buyColor) << i;
    EXPECT_EQ(ui::RectTransform::Of(bar->gameObject()).sizeDelta(), sizes[i]) << i;
  }
  // Markers 156 px from the centre, pointing outwards.
  const Vector3 at[4] = {{500, 437, 0}, {500, 125, 0}, {344, 281, 0}, {656, 281, 0}};
  // The order is up, down, left, right from the centre (500, 281): 281 + 156 = 437, 281 - 156 =
  // 125, 500 - 156 = 344 and 500 + 156 = 656. Code that picks a marker by index depends on this
  // order.
  for (int j = 0; j < 4; ++j) {
    Vector3 p = ui->hitDetectorSet[static_cast<size_t>(j)]->transform().position();
    EXPECT_NEAR(p.x, at[j].x, 1e-3) << j;
    EXPECT_NEAR(p.y, at[j].y, 1e-3) << j;
  }
}

TEST_F(Hud, BannerOffsetMovesTheTopBarsButNotFFA) {
  Build(1000, 562, /*banner=*/true);
  // The expected values are those of the plain table less 75. As y grows upwards, the bars move
  // down to make room: 518 becomes 443. Only y changes.
  ExpectRect("RoundIcon", ScreenRect("RoundIcon"), {225, 518 - 75, 520, 35});
  ExpectRect("BombRound", ScreenRect("BombRound"), {225, 469 - 75, 520, 57});
  ExpectRect("BombRoundIcon", ScreenRect("BombRoundIcon"), {452.5f, 482 - 75, 65, 50});
  ExpectRect("RoundTimeText", ScreenRect("RoundTimeText"), {450, 502 - 75, 100, 50});
  ExpectRect("RoundTerorScoreText", ScreenRect("RoundTerorScoreText"), {603, 517 - 75, 60, 35});
  ExpectRect("FFARound", ScreenRect("FFARound"), {225, 507.4f, 520, 57});
}

TEST_F(Hud, OddWidthHalvesAreIntegerWhileCanvasHalvesAreExact) {
  Build(1001, 563);
  // floor(W/2) = 500 for the timer; Wc/2 = 500.5 for the markers, hints and scope.
  EXPECT_NEAR(Obj("RoundTimeText").transform().position().x, 500, 1e-3);
  // The same 485 as on the 1000 px screen, because it also comes from the whole-number half: 500 -
  // 15.
  EXPECT_NEAR(Obj("RoundIcon").transform().position().x, 485, 1e-3);
  EXPECT_NEAR(Obj("HitDetector 0").transform().position().x, 500.5f, 1e-3);
  EXPECT_NEAR(Obj("Sniper Scope").transform().position().x, 500.5f, 1e-3);
  EXPECT_NEAR(Obj("BuyMenuText").transform().position().x, 500.5f, 1e-3);
  // The height is halved as an integer as well: 563 / 2 gives 281, and 281 * 0.75 = 210.75. An
  // exact half of 281.5 would give 211.125, far outside the tolerance.
  EXPECT_NEAR(Obj("BombBorder").transform().position().y, 281 * 0.75f, 1e-3);
}

TEST_F(Hud, HintMainTextIsAChildOfItsShadow) {
  Build(1000, 562);
  const GameSettings& gs = GameSettings::Get();
  struct {
    // A reference to the record inside `ui`, so the checks read the live pointers that the HUD
    // itself uses.
    const RoomUI::ActionReports& record;
    const char* main;
    const char* shadow;
    Color color;
  } hints[] = {{ui->respawnTimeText, "RrespawnTimeText", "RrespawnTimeTextShadow", gs.buyColor},
               {ui->buyMenuText, "BuyMenuText", "BuyMenuTextShadow", gs.buyColor},
               {ui->shieldText, "ShieldText", "ShieldTextShadow", gs.shieldColor}};
  for (const auto& h : hints) {
    ASSERT_NE(h.record.mainText, nullptr);
    EXPECT_EQ(h.record.mainText->gameObject().name(), h.main);
    EXPECT_EQ(h.record.textShadow->gameObject().name(), h.shadow);
    // The main text hangs below the shadow and not the other way round. Moving or hiding the
    // shadow object therefore takes both along, while acting on the main text alone would leave
    // the shadow behind.
    EXPECT_EQ(h.record.mainText->transform().parent(), &h.record.textShadow->transform());
    EXPECT_EQ(h.record.mainText->color, h.color);
    EXPECT_EQ(h.record.textShadow->color, gs.textShadowColor);
    // The two texts are separate components, so whoever changes one has to change the other too.
    EXPECT_EQ(h.record.textShadow->text, h.record.mainText->text);
    Vector3 m = h.record.mainText->transform().position(), s = h.record.textShadow->transform().position();
    // The shadow lies 1 px to the right and 1 px lower, as y grows upwards: main text at (365,
    // 462), shadow at (366, 461).
    EXPECT_NEAR(s.x - m.x, 1, 1e-3) << h.main;
    EXPECT_NEAR(s.y - m.y, -1, 1e-3) << h.main;
  }
  // Hiding the shadow hides both.
  ui->buyMenuText.textShadow->gameObject().SetActive(false);
  // Checks the state in the hierarchy, because the child's own active flag is not touched when its
  // parent is switched off.
  EXPECT_FALSE(ui->buyMenuText.mainText->gameObject().activeInHierarchy());
}

TEST_F(Hud, ButtonAreasFromTheRightEdge) {
  Build(1000, 562);
  // Right edges of the drawn backgrounds (their pivot x on the screen).
  struct {
    // In each row the area's x is the distance from the screen's right side to the background's
    // right edge: 1000 - 765 = 235 for fire and 1000 - 982.665 = 17.335 for reload. Its y is
    // counted from the bottom as usual. Code that tests a touch against such an area must mirror
    // the touch's x first.
    const RoomUI::ActionButton& button;
    float rightEdge;
    Rect area;
  } rows[] = {
      {ui->fireButton, 765, {235, 96.25f, 110, 110}},
      {ui->reloadButton, 982.665f, {17.335f, 256.25f, 90, 90}},
      {ui->jumpButton, 944.775f, {55.225f, 36.25f, 90, 90}},
      {ui->c4Button, 784.125f, {215.875f, 5.9625f, 90, 90}},
      {ui->DiffuseButton, 784.125f, {215.875f, 231.25f, 90, 90}},
      {ui->GrenadeButton, 848.385f, {151.615f, 298.75f, 90, 90}},
      {ui->FlashButton, 782.9775f, {217.0225f, 298.75f, 90, 90}},
      {ui->switchWeaponButton, 683.75f, {316.25f, 3.9625f, 85, 85}},
      {ui->crouchButton, 332.775f, {667.225f, 34.8125f, 90, 90}},
  };
  for (const auto& r : rows) {
    const char* name = r.button.background->gameObject().name().c_str();
    // Ties the stored area to the picture: the background's drawn right edge has to be where the
    // area's x was measured from. The tolerance is wider here because the edges are products of
    // several fractions.
    EXPECT_NEAR(ScreenRect(name).xMax(), r.rightEdge, 1e-2) << name;
    ExpectRect(name, r.button.mainArea, r.area);
  }
  // The aim button is placed by its centre; its area is measured from the centre less 45.
  Vector3 aim = ui->aimButton.background->transform().position();
  // 1.4 * 765 - 135 = 936, so the aim button's centre depends on the fire button's right edge and
  // moves when that one does.
  EXPECT_NEAR(aim.x, 1.4f * 765 - 135, 1e-2);
  // With the centre at 936 the area's x is 1000 - 936 - 45 = 19, again counted from the right
  // side.
  ExpectRect("aim", ui->aimButton.mainArea, {1000 - aim.x - 45, aim.y - 45, 90, 90});
  // Compared exactly, without a tolerance: the icon sits on the very same point as its background.
  EXPECT_EQ(ui->aimButton.icon->transform().position(), aim);
  // The stick's area is an exception: its x is counted from the left, so it equals the knob's
  // drawn rectangle in the table of the first test.
  EXPECT_EQ(ui->moveTouch.defaultArea, Rect(103.75f, 117.5f, 100, 100));
}

}  // namespace
