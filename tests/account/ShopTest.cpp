// The skin shop against the real backend: selecting, equipping, buying with too few and with enough
// coins; the skin rules as tables.
#include <cmath>

#include "account/Authentication.hpp"
#include "account/Bridge.hpp"
#include "account/CWeaponSkins.hpp"
#include "account/QVCustomWeapon.hpp"
#include "account/SOCWeapon.hpp"
#include "account/SelectedCWeapon.hpp"
#include "engine/GameObject.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/RectTransform.hpp"
#include "support/MenuWorld.hpp"
#include "support/QuietConfig.hpp"

namespace {

using namespace menutest;
using Quorvel::QVShop;

// Aug has two skins, 0 and 1: a step left from 0 stays at 0, and the second step right stays at 1.
// Each Select call moves the selection, so the order of these checks matters.
TEST(SkinRules, SelectStopsAtBothEnds) {
  Quorvel::SelectedCWeapon<Quorvel::CWeapon_Aug> aug("aug", Quorvel::CWeapon_Aug::Default);
  EXPECT_EQ(aug.Select(-1), Quorvel::CWeapon_Aug::Default);
  EXPECT_EQ(aug.Select(+1), Quorvel::CWeapon_Aug::Colorful);
  EXPECT_EQ(aug.Select(+1), Quorvel::CWeapon_Aug::Colorful);
  EXPECT_EQ(aug.integer, 1);
  // Toxicator is index 8 and the last M4A1 skin, so a step right has nowhere to go.
  Quorvel::SelectedCWeapon<Quorvel::CWeapon_M4A1> m4("m4a1", Quorvel::CWeapon_M4A1::Toxicator);
  EXPECT_EQ(m4.integer, 8);
  EXPECT_EQ(m4.Select(+1), Quorvel::CWeapon_M4A1::Toxicator);
  m4.Set(42);  // a stored index beyond the skins
  // An index out of range falls back to the default skin; it is not clamped to the last one, 8.
  EXPECT_EQ(m4.integer, 0);
}

TEST(SkinRules, KeyToIndex) {
  // "deagle" and the empty key give 0, the same as "ak47", so a result of 0 does not prove that
  // the key was known.
  const std::pair<const char*, int> table[] = {{"ak47", 0}, {"aug", 1},    {"famas", 2},
                                               {"m4a1", 3}, {"deagle", 0}, {"", 0}};
  for (auto [key, index] : table) EXPECT_EQ(Quorvel::QVCustomWeapon::KeyToIndex(key), index) << key;
}

TEST(SkinRules, CatalogMarksDefaultsOwnedAndAppliesPricesAndTheInventory) {
  engine::App app(testing_support::QuietConfig());
  engine::App::Scope scope(app);
  auto& bridge = Quorvel::Bridge::Get();
  // The rifles are pushed in the order of KeyToIndex (ak47 0, aug 1, famas 2, m4a1 3), and the
  // checks below index the list by it.
  for (const char* key : {"ak47", "aug", "famas", "m4a1"}) {
    auto rifle = std::make_shared<Quorvel::SOCWeapon>();
    rifle->name = key;
    // Skin 1 is named after its rifle, for example "famas_one", to match the item ids in the
    // inventory and the catalog below.
    rifle->weapons = {Quorvel::CWeapon{"default"}, Quorvel::CWeapon{std::string(key) + "_one"}};
    bridge.SOCWeapons.push_back(rifle);
  }
  protocol::backend::LoginResult login;
  login.infoResultPayload.userInventory = std::vector<protocol::backend::ItemInstance>{{"famas_one"}};
  bridge.authentication->loginResult = login;
  bridge.catalogItems = {{"famas_one", "famas", "1.0", "", {{"VC", 500}}},
                         {"aug_one", "aug", "1.0", "", {{"VC", 700}}},
                         {"vc_dg", "100", "1.0", "", {}}};  // not a rifle: matched against the ak47
  Quorvel::Bridge::UpdateSOCWeapon();
  const auto& r = bridge.SOCWeapons;
  // The inventory holds only "famas_one", yet the default skin is owned too: a catalog item
  // matched to a rifle marks that rifle's default.
  EXPECT_TRUE(r[2]->weapons[0].purchased);
  EXPECT_TRUE(r[2]->weapons[1].purchased);
  EXPECT_EQ(r[2]->weapons[1].price, 500);
  EXPECT_FALSE(r[1]->weapons[1].purchased);
  EXPECT_EQ(r[1]->weapons[1].price, 700);
  EXPECT_TRUE(r[0]->weapons[0].purchased);  // by the item of class "100"
  // No catalog item belongs to the m4a1, so even its default stays unowned.
  EXPECT_FALSE(r[3]->weapons[0].purchased);
}

class ShopTest : public MenuBackendTest {
 protected:
  std::unique_ptr<Client> Menu(uint64_t seed) {
    MenuOptions o;
    o.client.seed = seed;
    auto c = MakeMenuClient(backend->port, o);
    // EXPECT and not ASSERT, because a failing ASSERT returns without a value and this helper has
    // to return the client.
    EXPECT_TRUE(StartToMenu(*c)) << c->Log();
    return c;
  }
  // The result of Find is dereferenced unchecked, so the client must already be in the menu.
  static QVShop& Shop(Client& c) { return *Find<QVShop>(c); }
  static bool Shows(const engine::Ref<engine::ui::Button>& b) { return b && b->gameObject().activeSelf(); }
};

TEST_F(ShopTest, AFirstTimePlayerSeesTheDefaultAk47WithEquipAndSelectedOnceEquipped) {
  auto c = Menu(11);
  QVShop& shop = Shop(*c);
  EXPECT_EQ(Text(shop.labelWeapon), "AK47 - DEFAULT") << c->Log();
  EXPECT_TRUE(Shows(shop.btnEquip));
  EXPECT_FALSE(Shows(shop.btnPurchase));
  {
    engine::App::Scope scope(*c->app);
    shop.btnEquip->onClick.Invoke();
  }
  EXPECT_EQ(Text(shop.labelWeapon), "SELECTED AK47 - DEFAULT");
  // The fallback of -1 tells a stored index 0, the default skin, from nothing stored at all.
  EXPECT_EQ(c->app->prefs.GetInt("ak47", -1), 0);
  // An unowned skin offers its catalog price instead.
  {
    engine::App::Scope scope(*c->app);
    shop.btnRight->onClick.Invoke();
  }
  EXPECT_EQ(Text(shop.labelWeapon), "AK47 - ANUBIS");
  EXPECT_EQ(Text(shop.labelPrice), "BUY 1200");
  EXPECT_TRUE(Shows(shop.btnPurchase));
  EXPECT_FALSE(Shows(shop.btnEquip));
}

// A finger dragged 60 px right across the rifle turns its page about the up axis by the movement
// past the drag threshold; a tap turns nothing.
TEST_F(ShopTest, DraggingThePreviewTurnsIt) {
  auto c = Menu(12);
  engine::App& app = *c->app;
  QVShop& shop = Shop(*c);
  engine::Vector2 centre;
  engine::GameObject* page = nullptr;
  {
    engine::App::Scope scope(app);
    // The shop page has to be open before the rifle's screen rectangle is read, since the touches
    // below are aimed at its centre.
    app.Find("Shop")->GetComponent<engine::ui::Button>()->onClick.Invoke();
    page = shop.skinTabs[static_cast<size_t>(shop.currentSkinTab)].gameObject.get();
    ASSERT_TRUE(page && page->activeInHierarchy());
    const engine::Rect r = engine::ui::RectTransform::Of(*app.Find("Rifle_ak47")).screenRect();
    centre = {r.x + r.width / 2, r.y + r.height / 2};
  }
  auto turned = [&] { return page->transform().eulerAngles().y; };
  // Plays one whole gesture: the first offset puts the finger down, each later one moves it, and
  // it lifts at the last. Offsets are pixels from the rifle's centre. The list must not be empty,
  // because the lift reads its last element.
  auto finger = [&](std::initializer_list<float> xs) {
    engine::App::Scope scope(app);
    bool first = true;
    for (float x : xs) {
      if (first)
        app.input.FeedTouchDown(0, {centre.x + x, centre.y});
      else
        app.input.FeedTouchMove(0, {centre.x + x, centre.y});
      first = false;
      // One frame per touch event, so the app sees the drag as separate movements and not only its
      // end point.
      app.Step(0.016f);
    }
    app.input.FeedTouchUp(0, {centre.x + *(xs.end() - 1), centre.y});
    app.Step(0.016f);
  };
  const float before = turned();
  // Four pixels stay under the drag threshold, so this counts as a tap and the angle must not
  // change.
  finger({0, 4});
  EXPECT_FLOAT_EQ(turned(), before);
  finger({0, 20, 40, 60});
  const float after = turned();
  // The remainder brings the difference into -180 to 180, so crossing 0 degrees does not distort
  // it: from 10 to 320 is 310, which becomes -50. The absolute value accepts a turn either way.
  EXPECT_GT(std::abs(std::remainder(after - before, 360.0f)), 30.0f) << before << " -> " << after;
}

TEST_F(ShopTest, TooFewCoinsShowsNotEnoughCoinAndBuyCoinOpensTheCoinPage) {
  auto c = Menu(12);
  QVShop& shop = Shop(*c);
  {
    engine::App::Scope scope(*c->app);
    // The class is chosen first, since the skin step then moves within the m4a1's skins, from the
    // default to the next one.
    shop.ChangeClass("m4a1");
    shop.ChangeSkin(+1);  // condemn, 800
    shop.Purchase();
  }
  // The overlay is already up when Purchase returns, before any further step, and has to be gone
  // once the error popup shows.
  EXPECT_TRUE(shop.overlay->activeSelf());
  ASSERT_TRUE(gametest::StepUntil(*c, [&] { return PopupShows(*c, "Error"); })) << c->Log();
  EXPECT_FALSE(shop.overlay->activeSelf());
  EXPECT_EQ(Text(Popup(*c)->labelMessage), "Not Enough Coin!");
  EXPECT_EQ(Text(Popup(*c)->labelButton), "BUY COIN");
  PressPopup(*c);
  // Tab 0 is the coin page that BUY COIN leads to, and tab 1 must close as it opens.
  EXPECT_TRUE(shop.tabs[0].gameObject->activeSelf());
  EXPECT_FALSE(shop.tabs[1].gameObject->activeSelf());
  EXPECT_TRUE(Shows(shop.btnPurchase));  // still not owned
}

TEST_F(ShopTest, BuyingWithEnoughCoinsOwnsTheSkinAndSpendsItsPrice) {
  auto c = Menu(13);
  auto* iap = Find<Quorvel::IAPHandler>(*c);
  // The store gets ready only while the client is stepped, so the test waits for it before buying.
  ASSERT_TRUE(gametest::StepUntil(*c, [&] { return iap->IsInitialized(); }));
  {
    engine::App::Scope scope(*c->app);
    iap->BuyProduct("coin_2500");
  }
  ASSERT_TRUE(gametest::StepUntil(*c, [&] { return PopupShows(*c, "Purchase Completed!"); })) << c->Log();
  PressPopup(*c);
  // The popup alone does not show that the balance has arrived; the skin is bought only once the
  // label reads 2500.
  ASSERT_TRUE(gametest::StepUntil(*c, [&] { return Coins(*c) == "2500"; }));
  QVShop& shop = Shop(*c);
  {
    engine::App::Scope scope(*c->app);
    shop.ChangeClass("aug");
    shop.ChangeSkin(+1);  // colorful, 700
    shop.btnPurchase->onClick.Invoke();
  }
  ASSERT_TRUE(gametest::StepUntil(*c, [&] { return PopupShows(*c, "Congratulations"); })) << c->Log();
  EXPECT_EQ(Text(Popup(*c)->labelMessage), "You bought AUG - COLORFUL");
  EXPECT_EQ(Text(Popup(*c)->labelButton), "EQUIP");
  EXPECT_TRUE(Shows(shop.btnEquip));
  PressPopup(*c);  // equips
  EXPECT_EQ(Text(shop.labelWeapon), "SELECTED AUG - COLORFUL");
  // Pressing EQUIP on the popup stores the skin's index under the rifle's key, here 1 for
  // colorful.
  EXPECT_EQ(c->app->prefs.GetInt("aug", -1), 1);
  // 2500 coins less the price of 700 leaves 1800; the label may change some steps after the popup,
  // hence the wait.
  ASSERT_TRUE(gametest::StepUntil(*c, [&] { return Coins(*c) == "1800"; }));
}

}  // namespace
