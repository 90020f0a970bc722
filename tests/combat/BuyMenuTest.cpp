// The buy menu on the shipped weapon table: the window's place, masked prices with the spawn
// loadout free, what cash exactly covers, the red price one unit short, where a bought secondary
// goes, and grenade and flashbang rows that stay owned.
#include <gtest/gtest.h>

#include "combat/BuyMenu.hpp"
#include "combat/PlayerWeapons.hpp"
#include "content/PlayerTemplate.hpp"
#include "engine/App.hpp"
#include "engine/gui/GuiRecorder.hpp"
#include "match/GameSettings.hpp"
#include "match/RoomController.hpp"
#include "player/PlayerNetwork.hpp"
#include "support/QuietConfig.hpp"

namespace {

using engine::Rect;
using engine::gui::DrawKind;

struct BuyMenuWorld : ::testing::Test {
  engine::App app{testing_support::QuietConfig(1, "buy")};
  engine::App::Scope scope{app};
  std::shared_ptr<engine::gui::GuiRecorder> gui = engine::gui::GuiRecorder::Install(app);
  RoomController* rc = nullptr;
  BuyMenu* menu = nullptr;

  void Build(int w, int h) {
    app.screen.SetResolution(w, h, false);
    content::RegisterPlayerTemplate(app);
    engine::GameObject& o = app.CreateObject("RoomController");
    rc = &o.AddComponent<RoomController>();
    rc->SetEnabled(false);
    rc->playerPrefab = content::kPlayerTemplate;
    menu = &o.AddComponent<BuyMenu>();
    rc->bm = menu;
    app.Step(0.02f);  // Start copies the lists and disables the menu
    menu->SetEnabled(true);
    app.Step(0.02f);
  }
  void SetCash(int plain) { rc->SetCash(plain); }
  // The row button of the current section at row `r` (window-relative y = 39 + 70 r).
  const engine::gui::DrawCommand* RowButton(int r) const {
    const auto* window = gui->Find(DrawKind::Window);
    for (const auto* c : gui->All(DrawKind::Button))
      if (c->rect.width == 256 && c->rect.y == window->rect.y + 39 + 70 * static_cast<float>(r)) return c;
    return nullptr;
  }
  const engine::gui::DrawCommand* PriceLabel(int price) const {
    return gui->Find(DrawKind::Label, std::to_string(price) + " $");
  }
  void Frame() { app.Step(0.02f); }
};

TEST_F(BuyMenuWorld, WindowOn800x480AndTheSpawnLoadoutIsFree) {
  Build(800, 480);
  const auto* window = gui->Find(DrawKind::Window);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->rect, Rect(180, 30, 440, 420));
  // Secondary tab first: the spawn pistol (row 0) is owned and free; the others have prices.
  EXPECT_EQ(menu->buySection, BuyMenu::BuySection::Secondary);
  EXPECT_EQ(menu->GetWeaponCost(2), 0);
  ASSERT_NE(RowButton(0), nullptr);
  EXPECT_FALSE(RowButton(0)->enabled);
  EXPECT_EQ(menu->secondaryWeaponsTmp[0].name, "USP-45");
  EXPECT_EQ(menu->GetWeaponCost(7), -1);
  // Prices are held masked: the stored value is not the plain price.
  EXPECT_NE(menu->secondaryWeaponsTmp[1].set->obfuscatedPrice, 600);
}

TEST_F(BuyMenuWorld, CashEqualToThePriceBuysOneLessGreysItRed) {
  Build(1000, 562);
  const GameSettings& gs = GameSettings::Get();
  SetCash(599);  // P-228 costs 600
  Frame();
  ASSERT_NE(RowButton(1), nullptr);
  EXPECT_FALSE(RowButton(1)->enabled);
  ASSERT_NE(PriceLabel(600), nullptr);
  EXPECT_EQ(PriceLabel(600)->style.textColor, gs.customRedColor);

  SetCash(600);
  Frame();
  EXPECT_TRUE(RowButton(1)->enabled);
  EXPECT_EQ(PriceLabel(600)->style.textColor, gs.drawColor);
  const Rect b = RowButton(1)->rect;
  gui->Click({b.x + 20, b.y + 20});
  Frame();
  Frame();
  EXPECT_EQ(menu->selectedSecondary, 1);
  EXPECT_EQ(rc->GetCash(), 0);
  EXPECT_FALSE(rc->showBuyMenu);
  // Buying the spawn default back costs nothing.
  menu->selectedSecondary = 0;
  EXPECT_EQ(menu->GetWeaponCost(2), 0);
}

TEST_F(BuyMenuWorld, ASecondaryWithoutAPrimaryGoesToSlotOneWithOneToSlotTwo) {
  Build(1000, 562);
  auto& me = app.CreateObject("Me").AddComponent<PlayerNetwork>();
  Frame();
  auto& weapons = me.gameObject().AddComponent<PlayerWeapons>();
  me.playerWeapons = &weapons;
  rc->ourPlayer = engine::Ref<PlayerNetwork>(&me);
  SetCash(5000);
  Frame();
  gui->Click({RowButton(2)->rect.x + 10, RowButton(2)->rect.y + 10});
  Frame();
  EXPECT_EQ(menu->lastSelectedWeapon, 1);
  EXPECT_EQ(GameSettings::Get().input.switchWeaponIndex, 1);

  weapons.selectedPrimary = 5;
  rc->showBuyMenu = true;
  menu->SetEnabled(true);
  Frame();
  gui->Click({RowButton(3)->rect.x + 10, RowButton(3)->rect.y + 10});
  Frame();
  EXPECT_EQ(menu->lastSelectedWeapon, 2);
  EXPECT_EQ(GameSettings::Get().input.switchWeaponIndex, 2);
}

TEST_F(BuyMenuWorld, GrenadeAndFlashbangRowsStayOwnedUntilReset) {
  Build(1000, 562);
  SetCash(5000);
  menu->buySection = BuyMenu::BuySection::Special;
  Frame();
  ASSERT_NE(RowButton(1), nullptr);
  EXPECT_FALSE(RowButton(0)->enabled);  // the knife is always owned
  EXPECT_TRUE(RowButton(1)->enabled);
  gui->Click({RowButton(1)->rect.x + 10, RowButton(1)->rect.y + 10});
  Frame();
  Frame();
  EXPECT_EQ(menu->selectedGrenade, 1);
  EXPECT_EQ(rc->GetCash(), 5000 - 300);
  EXPECT_FALSE(RowButton(1)->enabled);  // stays owned; the menu stays open
  gui->Click({RowButton(2)->rect.x + 10, RowButton(2)->rect.y + 10});
  Frame();
  Frame();
  EXPECT_EQ(menu->selectedFlash, 2);
  EXPECT_FALSE(RowButton(2)->enabled);
  menu->ResetSelectedWeapons();
  Frame();
  EXPECT_TRUE(RowButton(1)->enabled);
  EXPECT_TRUE(RowButton(2)->enabled);
}

}  // namespace
