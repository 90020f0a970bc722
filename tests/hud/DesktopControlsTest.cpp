// Keys and mouse in a match: each binding sets the flag its touch button sets, the move keys make
// the stick's values, the held pointer looks, the pointer is let go for a dead player or an open
// menu (the left button is then a finger again), rebinding moves an action, Escape toggles the menu.
#include "HudWorld.hpp"
#include "hud/DesktopControls.hpp"

using engine::KeyCode;
using engine::Vector2;

namespace {

struct Desk : HudWorld {
  DesktopControls* keys = nullptr;
  void SetUp() override {
    Build();
    keys = &ui->gameObject().AddComponent<DesktopControls>();
    gs().rc = engine::Ref<RoomController>(rc);
    AddPlayer(1);
    Frame();
  }
  void ClearFlags() {
    GameSettings& g = gs();
    g.input.mobileFiring = g.input.mobileAiming = g.input.mobileReloading = g.input.mobileJumping =
        g.input.mobileCrounch = false;
    g.input.switchWeaponIndex = 1;
  }
};

TEST_F(Desk, EachBindingSetsItsTouchFlag) {
  ASSERT_TRUE(app.screen.cursorLocked());
  struct Row {
    int action;
    bool InputFlags::*flag;
  };
  const Row rows[] = {{DesktopControls::kFire, &InputFlags::mobileFiring},
                      {DesktopControls::kAim, &InputFlags::mobileAiming},
                      {DesktopControls::kReload, &InputFlags::mobileReloading},
                      {DesktopControls::kCrouch, &InputFlags::mobileCrounch},
                      {DesktopControls::kJump, &InputFlags::mobileJumping}};
  for (const Row& r : rows) {
    ClearFlags();
    app.input.FeedKey(gs().playerKeys[static_cast<size_t>(r.action)], true);
    Frame();
    EXPECT_TRUE(gs().input.*r.flag) << gs().playerKeysNames[static_cast<size_t>(r.action)];
    app.input.FeedKey(gs().playerKeys[static_cast<size_t>(r.action)], false);
    Frame();
  }
  // Letting go of fire stops firing (no grenade in hand).
  EXPECT_FALSE(gs().input.mobileFiring);

  // Weapon keys pick slots; without a primary weapon the secondary is slot 1 and "Primary" picks nothing.
  struct Slot {
    int action;
    int slot;
  };
  for (const Slot s : {Slot{DesktopControls::kSpecialWeapon, 2}, Slot{DesktopControls::kSecondaryWeapon, 1},
                       Slot{DesktopControls::kPrimaryWeapon, 1}}) {
    gs().input.switchWeaponIndex = 1;
    app.input.TapKey(gs().playerKeys[static_cast<size_t>(s.action)]);
    Frame();
    EXPECT_EQ(gs().input.switchWeaponIndex, s.slot) << gs().playerKeysNames[static_cast<size_t>(s.action)];
    Frame();
  }
  EXPECT_EQ(DesktopControls::SlotForKey(DesktopControls::kPrimaryWeapon, true), 1);
  EXPECT_EQ(DesktopControls::SlotForKey(DesktopControls::kSpecialWeapon, true), 3);

  // A rebound action follows its new key; the old key does nothing.
  gs().playerKeys[DesktopControls::kJump] = KeyCode::J;
  ClearFlags();
  app.input.TapKey(KeyCode::Space);
  Frame();
  EXPECT_FALSE(gs().input.mobileJumping);
  app.input.TapKey(KeyCode::J);
  Frame();
  EXPECT_TRUE(gs().input.mobileJumping);
}

TEST_F(Desk, MoveKeysAreTheStickAndTheMouseLooks) {
  struct Row {
    std::vector<KeyCode> held;
    Vector2 want;
  };
  const Row rows[] = {
      {{KeyCode::W}, {0, 1}},
      {{KeyCode::S}, {0, -1}},
      {{KeyCode::W, KeyCode::A}, {-1, 1}},
      {{KeyCode::S, KeyCode::D}, {1, -1}},
      {{KeyCode::A, KeyCode::D}, {0, 0}},
      {{KeyCode::W, KeyCode::LeftShift}, {0, DesktopControls::kSlowWalkDeflection}},
      {{}, {0, 0}},  // nothing held: the (idle) stick's value
  };
  for (const Row& r : rows) {
    for (KeyCode k : r.held) app.input.FeedKey(k, true);
    Frame();
    EXPECT_EQ(gs().input.moveDirection, r.want) << r.held.size();
    for (KeyCode k : r.held) app.input.FeedKey(k, false);
    Frame();
  }
  app.input.FeedMouseMotion({10, -5});
  Frame();
  EXPECT_NEAR(gs().input.lookDirection.x, 10 * DesktopControls::kMouseLookScale, 1e-5);
  EXPECT_NEAR(gs().input.lookDirection.y, -5 * DesktopControls::kMouseLookScale, 1e-5);
  Frame();
  EXPECT_EQ(gs().input.lookDirection, Vector2(0, 0));
}

TEST_F(Desk, PointerIsLetGoForTheDeadAndForMenus) {
  EXPECT_TRUE(app.screen.cursorLocked());
  gs().menuOpened = true;
  Frame();
  EXPECT_FALSE(app.screen.cursorLocked());
  // With a menu open the keys and the mouse do nothing.
  app.input.FeedKey(KeyCode::W, true);
  app.input.FeedMouseButton(1, true);
  Frame();
  EXPECT_EQ(gs().input.moveDirection, Vector2(0, 0));
  EXPECT_FALSE(gs().input.mobileAiming);
  app.input.FeedKey(KeyCode::W, false);
  app.input.FeedMouseButton(1, false);
  gs().menuOpened = false;
  Frame();
  EXPECT_TRUE(app.screen.cursorLocked());

  // A dead player gets the pointer back; the left button then presses as a finger, not as fire.
  player->playerKilled = true;
  Frame();
  EXPECT_FALSE(app.screen.cursorLocked());
  ClearFlags();
  app.input.FeedMouseButton(0, true);
  app.input.FeedMouseMotion({50, 0});
  Frame();
  EXPECT_FALSE(gs().input.mobileFiring);
  EXPECT_EQ(gs().input.lookDirection, Vector2(0, 0));
  app.input.FeedMouseButton(0, false);
  Frame();
  // Leaving the match (the controls go with the match object) lets the pointer go too.
  player->playerKilled = false;
  Frame();
  EXPECT_TRUE(app.screen.cursorLocked());
  keys->SetEnabled(false);
  EXPECT_FALSE(app.screen.cursorLocked());
}

TEST_F(Desk, EscapeTogglesTheMenuAndClosesTheBuyMenu) {
  app.input.TapKey(KeyCode::Escape);
  Frame();
  EXPECT_TRUE(rc->showScoreBoard);
  Frame();
  app.input.TapKey(KeyCode::Escape);
  Frame();
  EXPECT_FALSE(rc->showScoreBoard);
  rc->showBuyMenu = true;
  rc->timeToPurchase = 10;
  Frame();
  app.input.TapKey(KeyCode::Escape);
  Frame();
  EXPECT_FALSE(rc->showBuyMenu);
  EXPECT_FALSE(rc->showScoreBoard);
}

}  // namespace
