/*
 * Lets the player browse, buy and equip rifle skins. ChangeClass picks the rifle and ChangeSkin
 * the skin; ChangeSkin copies the shown skin into currentWeapon and currentWeaponId, which Equip
 * and Purchase then act on. Prices and ownership live in the shared assets behind Bridge, where
 * GetCatalog and a successful purchase write them. After a change, ChangeSkin(0) redraws the
 * labels and buttons from those assets.
 */
#include "account/QVShop.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "account/Authentication.hpp"
#include "account/Bridge.hpp"
#include "account/QVCustomWeapon.hpp"
#include "account/QVMenuFeatures.hpp"
#include "account/Report.hpp"
#include "account/SOCWeapon.hpp"
#include "engine/App.hpp"
#include "engine/GameObject.hpp"
#include "engine/Transform.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Text.hpp"
#include "platform/backend/BackendClient.hpp"

namespace Quorvel {

namespace pb = protocol::backend;

namespace {

std::string Upper(std::string s) {
  // The character goes in as unsigned char because std::toupper is undefined for negative values,
  // which a plain char can hold.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Must be asked before KeyToIndex, which answers 0 for an unknown key and would file a foreign
// item class under "ak47".
bool IsRifle(const std::string& key) {
  return key == QVCustomWeapon::keyAk47 || key == QVCustomWeapon::keyAug || key == QVCustomWeapon::keyFamas ||
         key == QVCustomWeapon::keyM4a1;
}

// The skin in the process-wide assets (so that a purchase marks what every screen reads).
CWeapon* SharedSkin(const std::string& key, int index) {
  return const_cast<CWeapon*>(QVCustomWeapon::Skin(key, index));
}

}  // namespace

// Binds the buttons, restores the stored selections and only then shows the first rifle, because
// ChangeClass draws from the selectors and previews through customWeapon.
void QVShop::Start() {
  // Only records the starting tab, without activating a page. With fewer than two tabs there is no
  // weapon page, hence -1.
  currentTab = tabs.size() > 1 ? 1 : -1;
  currentSkinTab = skinTabs.empty() ? -1 : 0;
  engine::Ref<QVShop> self(this);
  // Buttons left unassigned in the scene are skipped. The listeners hold a Ref and check it, so a
  // click after the shop is destroyed does nothing.
  auto bind = [](const engine::Ref<engine::ui::Button>& b, std::function<void()> fn) {
    if (b) b->onClick.AddListener(std::move(fn));
  };
  bind(btnLeft, [self] {
    if (self) self->ChangeSkin(-1);
  });
  bind(btnRight, [self] {
    if (self) self->ChangeSkin(+1);
  });
  bind(btnEquip, [self] {
    if (self) self->Equip();
  });
  bind(btnPurchase, [self] {
    if (self) self->Purchase();
  });
  // The tab's name is copied into the listener, so the click does not depend on the loop variable.
  for (const SkinTab& tab : skinTabs)
    bind(tab.button, [self, name = tab.name] {
      if (self) self->ChangeClass(name);
    });
  for (std::size_t i = 0; i < tabs.size(); ++i)
    bind(tabs[i].button, [self, i] {
      if (self) self->ActivateTab(static_cast<int>(i));
    });
  customWeapon = engine::Ref<QVCustomWeapon>(GetComponent<QVCustomWeapon>());
  engine::Prefs& prefs = app().prefs;
  // The rifle key doubles as the preference key that Equip writes; a rifle with nothing stored
  // starts at index 0.
  selectedAk47.Set(prefs.GetInt(selectedAk47.sclass, 0));
  selectedM4a1.Set(prefs.GetInt(selectedM4a1.sclass, 0));
  selectedFamas.Set(prefs.GetInt(selectedFamas.sclass, 0));
  selectedAug.Set(prefs.GetInt(selectedAug.sclass, 0));
  ChangeClass(QVCustomWeapon::keyAk47);
  Bridge::UpdateProperties();
}

// Records the rifle first, then looks for its tab. Without a matching tab the pages and the shown
// skin stay as they are.
void QVShop::ChangeClass(const std::string& weaponClass) {
  selectedWeaponClass = weaponClass;
  for (std::size_t i = 0; i < skinTabs.size(); ++i) {
    if (skinTabs[i].name != weaponClass) continue;
    // The old page is switched off before the new one is switched on; in the other order, choosing
    // the current tab again would leave it hidden.
    if (currentSkinTab >= 0) {
      const SkinTab& old = skinTabs[currentSkinTab];
      if (old.gameObject) old.gameObject->SetActive(false);
      if (old.gameObjectFrame) old.gameObjectFrame->SetActive(false);
    }
    const SkinTab& found = skinTabs[i];
    if (found.gameObject) found.gameObject->SetActive(true);
    if (found.gameObjectFrame) found.gameObjectFrame->SetActive(true);
    currentSkinTab = static_cast<int>(i);
    ChangeSkin(0);
    return;
  }
}

int QVShop::Step(const std::string& weaponClass, int direction) {
  if (weaponClass == selectedAk47.sclass) return CWeaponExtension::CWeaponId(selectedAk47.Select(direction));
  if (weaponClass == selectedM4a1.sclass) return CWeaponExtension::CWeaponId(selectedM4a1.Select(direction));
  if (weaponClass == selectedFamas.sclass) return CWeaponExtension::CWeaponId(selectedFamas.Select(direction));
  if (weaponClass == selectedAug.sclass) return CWeaponExtension::CWeaponId(selectedAug.Select(direction));
  return -1;
}

// Steps the selector and redraws everything that depends on the skin; a direction of 0 redraws the
// current one. An unknown rifle or a missing skin returns before the labels, the buttons and
// currentWeapon are touched.
void QVShop::ChangeSkin(int direction) {
  const std::string cls = selectedWeaponClass;
  const int a = Step(cls, direction);
  if (a < 0) return;
  const CWeapon* skin = QVCustomWeapon::Skin(cls, a);
  if (!skin) return;
  if (customWeapon) customWeapon->Run(cls, *skin);
  // Only an equipped (stored) index is "SELECTED": a first-time player has equipped nothing yet.
  const bool selected = app().prefs.HasKey(cls) && app().prefs.GetInt(cls, 0) == a;
  // For rifle "ak47" with an equipped skin named "default" this reads "SELECTED AK47 - DEFAULT".
  if (labelWeapon) labelWeapon->text = (selected ? "SELECTED " : "") + Upper(cls + " - " + skin->name);
  // The skin named "default" needs no purchase, whatever its flag says.
  const bool owned = skin->name == "default" || skin->purchased;
  if (labelPrice) labelPrice->text = "BUY " + std::to_string(skin->price);
  // A copy, so a price that GetCatalog writes later reaches Purchase only after the next
  // ChangeSkin.
  currentWeapon = *skin;
  currentWeaponId = a;
  // Opposite conditions keep exactly one of the two actions on offer.
  if (btnPurchase) btnPurchase->gameObject().SetActive(!owned);
  if (btnEquip) btnEquip->gameObject().SetActive(owned);
}

// Stores the index before publishing and redrawing, since ChangeSkin(0) reads the stored value to
// decide on the "SELECTED" mark.
void QVShop::Equip() {
  app().log.Info("Equip " + currentWeapon.name + " id : " + std::to_string(currentWeaponId));
  app().prefs.SetInt(selectedWeaponClass, currentWeaponId);
  Bridge::UpdateProperties();
  ChangeSkin(0);
}

// Raises the overlay for the length of the request. Each path that ends while the shop exists must
// lower it again, including the one without a backend.
void QVShop::Purchase() {
  Lock(true);
  engine::App& app = this->app();
  app.log.Info("Purchase " + currentWeapon.name);
  platform::BackendClient* backend = Bridge::Backend();
  if (!backend) {
    Lock(false);
    return;
  }
  pb::PurchaseItemRequest request;
  request.catalogVersion = Bridge::kCatalogVersion;
  request.itemId = Lower(currentWeapon.name);
  request.virtualCurrency = Bridge::kCurrency;
  request.price = currentWeapon.price;
  engine::Ref<QVShop> self(this);
  // Captured now, so the answer marks the skin that was bought even if the selection has moved on
  // by then.
  const std::string cls = selectedWeaponClass;
  const int index = currentWeaponId;
  backend->PurchaseItem(
      request,
      [self, cls, index](const pb::PurchaseItemResult& r) {
        if (!self) return;
        if (!r.items.empty()) {
          const pb::ItemInstance& item = r.items.front();
          // A unit price of 200 becomes AddCoin(-200), which animates the balance down. The cast
          // comes before the minus sign, so an unsigned price could not wrap around.
          if (QVMenuFeatures* menu = QVMenuFeatures::Instance()) menu->AddCoin(-static_cast<float>(item.unitPrice));
          // Set before ChangeSkin(0), which reads the shared skin again and swaps the purchase
          // button for the equip button.
          if (CWeapon* skin = SharedSkin(cls, index)) skin->purchased = true;
          self->ChangeSkin(0);
          engine::Ref<QVShop> shop = self;
          Report::Run(
              "Congratulations", "You bought " + Upper(item.itemClass) + " - " + Upper(item.itemId), "EQUIP",
              Report::IconSprite::NONE,
              [shop] {
                if (shop) shop->Equip();
              },
              1, false);
        }
        self->Lock(false);
      },
      [self](const pb::BackendError& e) {
        if (!self) return;
        self->Lock(false);
        // Too few coins leads to the coin page through the popup's button; other errors just show
        // the backend's message.
        if (e.Is(pb::ErrorCode::InsufficientFunds)) {
          engine::Ref<QVShop> shop = self;
          Report::Run(
              "Error", "Not Enough Coin!", "BUY COIN", Report::IconSprite::NONE,
              [shop] {
                if (shop) shop->ActivateTab(0);
              },
              1, false);
        } else {
          Report::Run("Error ", e.message, "OKAY", Report::IconSprite::NONE, nullptr, 1, false);
        }
      });
}

void QVShop::ShowWeapon() { ActivateTab(1); }
void QVShop::ShowCoin() { ActivateTab(0); }

// Hides the other pages first, then shows the chosen one. An index outside the list hides them all
// and is still kept in currentTab.
void QVShop::ActivateTab(int tab) {
  for (std::size_t i = 0; i < tabs.size(); ++i)
    if (static_cast<int>(i) != tab && tabs[i].gameObject) tabs[i].gameObject->SetActive(false);
  if (tab >= 0 && tab < static_cast<int>(tabs.size()) && tabs[tab].gameObject) tabs[tab].gameObject->SetActive(true);
  currentTab = tab;
}

void QVShop::Lock(bool on) {
  if (overlay) overlay->SetActive(on);
}

// Copies catalog prices and ownership into the shared skins. The callback touches no member of the
// shop, so it needs no Ref to it, and a failed request leaves the skins unchanged.
void QVShop::GetCatalog() {
  platform::BackendClient* backend = Bridge::Backend();
  if (!backend) return;
  engine::App& app = this->app();
  backend->GetCatalogItems(
      pb::GetCatalogItemsRequest{Bridge::kCatalogVersion},
      [&app](const pb::GetCatalogItemsResult& r) {
        const auto& login = Bridge::Get().authentication->loginResult;
        for (const auto& item : r.catalog) {
          if (!IsRifle(item.itemClass)) continue;
          const int rifle = QVCustomWeapon::KeyToIndex(item.itemClass);
          auto& rifles = Bridge::Get().SOCWeapons;
          if (rifle >= static_cast<int>(rifles.size()) || !rifles[rifle]) continue;
          for (CWeapon& skin : rifles[rifle]->weapons) {
            // The match is exact, including upper and lower case.
            if (skin.name != item.itemId) continue;
            const auto price = item.virtualCurrencyPrices.find(Bridge::kCurrency);
            // An item without a price in this currency keeps the price the skin already has.
            if (price != item.virtualCurrencyPrices.end()) skin.price = static_cast<int>(price->second);
            app.log.Info("Item Id : " + item.itemId + " , Price : " + std::to_string(skin.price) + " ");
            // The inventory comes from the login, so it only ever adds ownership; a skin missing
            // from it keeps a mark set by a later purchase.
            if (login && login->infoResultPayload.userInventory)
              for (const auto& owned : *login->infoResultPayload.userInventory)
                if (owned.itemId == item.itemId) skin.purchased = true;
          }
        }
      },
      [](const pb::BackendError&) {});
}

void QVShop::OnDrag(float deltaX) {
  // Movements of one pixel or less are ignored. Larger ones are used directly as the angle, so 12
  // turns the page by 12 and -12 turns it back.
  if (std::abs(deltaX) <= 1) return;
  engine::GameObject* page = Page();
  if (!page) return;
  engine::Transform& t = page->transform();
  t.RotateAround(t.position(), engine::Vector3::up(), deltaX);
}

engine::GameObject* QVShop::Page() const {
  if (currentSkinTab < 0 || currentSkinTab >= static_cast<int>(skinTabs.size())) return nullptr;
  return skinTabs[currentSkinTab].gameObject.get();
}

}  // namespace Quorvel
