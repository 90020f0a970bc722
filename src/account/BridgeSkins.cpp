// Bridge's weapon-skin step: applies the catalog's prices and the inventory's items to the skin assets.
#include "account/Authentication.hpp"
#include "account/Bridge.hpp"
#include "account/QVCustomWeapon.hpp"
#include "account/Report.hpp"
#include "account/SOCWeapon.hpp"

namespace Quorvel {

// Needs the skin assets and the catalog loaded first; either one empty is a fatal error. A missing
// login or inventory is accepted, and then only prices and the free first skin are applied.
void Bridge::UpdateSOCWeapon() {
  Bridge& bridge = Get();
  if (bridge.SOCWeapons.empty() || bridge.catalogItems.empty()) {
    Report::FatalError();
    return;
  }
  const auto& login = bridge.authentication->loginResult;
  const std::vector<protocol::backend::ItemInstance>* inventory =
      login && login->infoResultPayload.userInventory ? &*login->infoResultPayload.userInventory : nullptr;
  for (const auto& item : bridge.catalogItems) {
    const int rifle = QVCustomWeapon::KeyToIndex(item.itemClass);
    if (rifle >= static_cast<int>(bridge.SOCWeapons.size()) || !bridge.SOCWeapons[rifle]) continue;
    auto& skins = bridge.SOCWeapons[rifle]->weapons;
    if (skins.empty()) continue;
    // The first skin of a weapon counts as owned without any inventory entry.
    skins.front().purchased = true;
    for (CWeapon& skin : skins) {
      if (skin.name != item.itemId) continue;
      const auto price = item.virtualCurrencyPrices.find(kCurrency);
      // An item with no price in this currency leaves the asset's own price in place.
      if (price != item.virtualCurrencyPrices.end()) skin.price = static_cast<int>(price->second);
      // Ownership is only ever switched on here, never taken back.
      if (!skin.purchased && inventory)
        for (const auto& owned : *inventory)
          if (owned.itemId == item.itemId) skin.purchased = true;
    }
  }
}

}  // namespace Quorvel
