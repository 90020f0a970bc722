// The touch pass: the stick's dead zone and clamps, the look area and the flick, the buttons'
// hit rectangles, the bomb button outside a site, the buy-hint tap.
#include <cmath>

#include "HudWorld.hpp"
#include "engine/ui/RectTransform.hpp"

using engine::Vector2;

namespace {

// The designated bomb carrier of a "NORMAL" round, in a bomb site or not.
void BuildCarrier(HudWorld& w, bool inSite) {
  w.Build();
  PlayerNetwork& me = w.AddPlayer(2, "Carrier");
  w.gs().C4Who = me.MeName;
  w.rc->currentGameMode = "NORMAL";
  w.rc->C4Tag = inSite;
}

TEST_F(HudWorld, StickDeadZoneAndClamps) {
  Build();
  // The knob's centre starts at (153.75, 167.5).
  const Vector2 centre{153.75f, 167.5f};
  app.input.FeedTouchDown(1, centre);
  Frame();
  EXPECT_TRUE(ui->moveTouch.isActive);
  struct {
    Vector2 to;
    Vector2 want;
  } rows[] = {
      {{centre.x + 10, centre.y}, {0, 0}},          // inside the dead zone
      {{centre.x + 18.9f, centre.y}, {0, 0}},       // still inside
      {{centre.x + 37.5f, centre.y}, {0.5f, 0}},    // half way
      {{centre.x + 75, centre.y - 80}, {1, -1}},    // full right, and down past full
      {{centre.x - 400, centre.y + 400}, {-1, 1}},  // the knob stops at its box; the axes clamp
  };
  for (const auto& r : rows) {
    app.input.FeedTouchMove(1, r.to);
    Frame();
    Vector2 got = gs().input.moveDirection;
    EXPECT_NEAR(got.x, r.want.x, 1e-4) << r.to.x << "," << r.to.y;
    EXPECT_NEAR(got.y, r.want.y, 1e-4) << r.to.x << "," << r.to.y;
  }
  // The knob never leaves its box (bottom-left corner inside x 0..200, y 27.5..225).
  engine::Vector3 knob = ui->moveTouch.mainButton->transform().position();
  EXPECT_FLOAT_EQ(knob.x, 0);
  EXPECT_FLOAT_EQ(knob.y, 225);
  app.input.FeedTouchUp(1, {0, 0});
  Frame();
  EXPECT_FALSE(ui->moveTouch.isActive);
  EXPECT_EQ(gs().input.moveDirection, Vector2(0, 0));
  EXPECT_EQ(ui->moveTouch.mainButton->transform().position(), engine::Vector3(103.75f, 117.5f, 0));
}

TEST_F(HudWorld, LookFollowsTheFingerAndRestsAtZero) {
  Build();
  app.input.FeedTouchDown(2, {800, 400});
  Frame();
  EXPECT_TRUE(ui->fpsLookTouch.isActive);
  app.input.FeedTouchMove(2, {811, 394.5f});
  Frame();
  EXPECT_NEAR(gs().input.lookDirection.x, 2, 1e-4);
  EXPECT_NEAR(gs().input.lookDirection.y, -1, 1e-4);
  Frame();  // the finger rests
  EXPECT_EQ(gs().input.lookDirection, Vector2(0, 0));
  app.input.FeedTouchMove(2, {900, 400});  // 89 px in one frame clamps at 5.5
  Frame();
  EXPECT_NEAR(gs().input.lookDirection.x, 5.5f, 1e-4);
}

TEST_F(HudWorld, AQuickFlickKeepsTurningASlowDragStops) {
  Build();
  // Quick: 5 px within 0.04 s, released while still moving.
  app.input.FeedTouchDown(3, {700, 300});
  Frame(0.02f);
  app.input.FeedTouchMove(3, {705, 300});
  Frame(0.02f);
  app.input.FeedTouchUp(3, {705, 300});
  Frame(0.02f);
  EXPECT_GT(ui->keepRotatingTime, 0);
  EXPECT_GT(gs().input.lookDirection.x, 0);
  const float first = gs().input.lookDirection.x;
  Frame(0.02f);
  EXPECT_GT(gs().input.lookDirection.x, 0);
  EXPECT_LT(gs().input.lookDirection.x, first);  // decays

  // Slow: the same distance over 0.2 s stops at once.
  for (int i = 0; i < 100; ++i) Frame(0.02f);
  app.input.FeedTouchDown(4, {700, 300});
  Frame(0.1f);
  app.input.FeedTouchMove(4, {705, 300});
  Frame(0.1f);
  app.input.FeedTouchUp(4, {705, 300});
  Frame(0.02f);
  EXPECT_EQ(ui->keepRotatingTime, 0);
  EXPECT_EQ(gs().input.lookDirection, Vector2(0, 0));
}

TEST_F(HudWorld, AFingerOnFireAlsoTurnsTheView) {
  Build();
  // Fire spans x 655-765, y 96.25-206.25 on the screen.
  app.input.FeedTouchDown(5, {700, 150});
  Frame();
  EXPECT_TRUE(gs().input.mobileFiring);
  EXPECT_TRUE(ui->fireButton.isActive);
  EXPECT_TRUE(ui->fpsLookTouch.isActive);
  app.input.FeedTouchMove(5, {716.5f, 150});
  Frame();
  EXPECT_NEAR(gs().input.lookDirection.x, 3, 1e-4);
  app.input.FeedTouchUp(5, {716.5f, 150});
  Frame();
  EXPECT_FALSE(gs().input.mobileFiring);  // an ordinary weapon stops firing on release
  // Reload, on the right half, blocks the look area and is a tap.
  app.input.FeedTouchDown(6, {940, 300});
  Frame();
  EXPECT_TRUE(gs().input.mobileReloading);
  EXPECT_FALSE(ui->fpsLookTouch.isActive);
}

TEST_F(HudWorld, BombButtonOutsideASiteRaisesTheNotice) {
  BuildCarrier(*this, /*inSite=*/false);
  Frame();
  // The bomb button's right edge is at 784.125, its bottom at 5.96; 80 px square.
  app.input.FeedTouchDown(7, {750, 40});
  Frame();
  EXPECT_TRUE(ui->c4Button.isActive);
  EXPECT_TRUE(gs().AB);
  EXPECT_FALSE(gs().C4CreateUI);
  EXPECT_FALSE(gs().C4idle);
}

TEST_F(HudWorld, ReleasingTheBombButtonMidPlantResets) {
  BuildCarrier(*this, /*inSite=*/true);
  Frame();
  app.input.FeedTouchDown(7, {750, 40});
  Frame();
  EXPECT_TRUE(gs().C4CreateUI);
  EXPECT_TRUE(gs().input.mobileCrounch);
  for (int i = 0; i < 200 && ui->C4Create < 0.8f; ++i) Frame(0.02f);
  EXPECT_NEAR(ui->C4Create, 0.8f, 0.01f);
  EXPECT_TRUE(ui->BombI->gameObject().activeSelf());
  app.input.FeedTouchUp(7, {750, 40});
  Frame();
  EXPECT_EQ(ui->C4Create, 0);
  EXPECT_FALSE(gs().C4CreateUI);
  EXPECT_TRUE(gs().C4idle);
  EXPECT_FALSE(ui->BombI->gameObject().activeSelf());
  EXPECT_EQ(engine::ui::RectTransform::Of(ui->BombI->gameObject()).sizeDelta(), Vector2(4, 7.5f));
  EXPECT_FALSE(gs().C4Fire);
}

TEST_F(HudWorld, HoldingTheBombButtonInASitePlantsInAboutFiveSeconds) {
  BuildCarrier(*this, /*inSite=*/true);
  Frame();
  app.input.FeedTouchDown(7, {750, 40});
  int frames = 0;
  while (!gs().C4Fire && frames < 400) {
    Frame(0.02f);
    ++frames;
  }
  EXPECT_TRUE(gs().C4Fire);
  EXPECT_NEAR(frames * 0.02f, 4.95f, 0.05f);
  EXPECT_FALSE(gs().C4CreateUI);
  EXPECT_FALSE(ui->BombI->gameObject().activeSelf());
}

TEST_F(HudWorld, TappingTheBuyHintOpensTheMenuOnlyWhileShoppingTimeIsLeft) {
  Build();
  AddPlayer(1);
  gs().menuOpened = false;
  rc->timeToPurchase = 0;
  app.input.FeedTouchDown(8, {500, 130});  // inside (420..580) x (99..179)
  Frame();
  app.input.FeedTouchUp(8, {500, 130});
  Frame();
  EXPECT_FALSE(rc->showBuyMenu);
  rc->timeToPurchase = 5;
  app.input.FeedTouchDown(9, {500, 130});
  Frame();
  EXPECT_TRUE(rc->showBuyMenu);
}

}  // namespace
