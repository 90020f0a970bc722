#include "account/QVCustomWeapon.hpp"

#include <map>
#include <utility>

#include "account/Bridge.hpp"
#include "account/SOCWeapon.hpp"
#include "ads/ReklamScript.hpp"
#include "engine/App.hpp"
#include "engine/Resources.hpp"
#include "platform/rooms/NetworkView.hpp"
#include "platform/rooms/RoomPlayer.hpp"

namespace Quorvel {

namespace {
// The skin each player's rifle slot was last logged with, for the App: a body is made anew at every
// spawn, and its line is news only when the skin changed.
struct DressedSkins {
  std::map<std::pair<int32_t, std::string>, std::string> last;
};
}  // namespace

int QVCustomWeapon::KeyToIndex(const std::string& key) {
  if (key == keyAk47) return indexAk47;
  if (key == keyM4a1) return indexM4a1;
  if (key == keyAug) return indexAug;
  if (key == keyFamas) return indexFamas;
  // An unknown key falls back to the AK47's index.
  return indexAk47;
}

// Gives null for a missing rifle or an index outside its skins. The pointer leads into the shared
// list, so it must not be kept across a change of that list.
const CWeapon* QVCustomWeapon::Skin(const std::string& key, int index) {
  const auto& rifles = Bridge::Get().SOCWeapons;
  const int rifle = KeyToIndex(key);
  if (rifle >= static_cast<int>(rifles.size()) || !rifles[rifle]) return nullptr;
  const auto& skins = rifles[rifle]->weapons;
  if (index < 0 || index >= static_cast<int>(skins.size())) return nullptr;
  return &skins[index];
}

void QVCustomWeapon::Run(const std::string& name, const CWeapon& weapon) {
  for (WeaponClass& slot : weaponClasses) {
    if (slot.name != name) continue;
    if (slot.viewRenderer) {
      if (weapon.materials.size() == slot.viewRenderer->materials().size())
        slot.viewRenderer->SetMaterials(weapon.materials);
      const auto* view = GetComponent<platform::NetworkView>();
      std::string& last = app().Global<DressedSkins>().last[{view ? view->ownerActor() : -1, name}];
      if (last != weapon.name) {
        last = weapon.name;
        app().log.Info(std::string(kLog) + "key is " + name + " weapon name is " + weapon.name);
      }
    }
    if (slot.worldRenderer) slot.worldRenderer->SetMaterial(weapon.world);
  }
}

void QVCustomWeapon::Test() {
  if (const CWeapon* skin = Skin(testClassName, testWeaponId)) Run(testClassName, *skin);
}

void QVCustomWeapon::OnNetworkInstantiate(const platform::MessageInfo& info) {
  Bridge& bridge = Bridge::Get();
  // The list is loaded by the first player created and reused by the later ones.
  if (bridge.SOCWeapons.empty())
    bridge.SOCWeapons = engine::Resources::Get().LoadAll<SOCWeapon>(SOCWeapon::kResourceFolder);
  int ak47 = 0, famas = 0, m4a1 = 0, aug = 0;
  for (auto [key, out] :
       {std::pair<const char*, int*>{keyAk47, &ak47}, {keyFamas, &famas}, {keyM4a1, &m4a1}, {keyAug, &aug}}) {
    // No sender or no property leaves the index at 0, the default skin.
    if (!info.sender || !info.sender->Has(key)) continue;
    *out = info.sender->Get<int32_t>(key).value_or(0);
    app().log.Info(std::string(kLog) + key + " " + std::to_string(*out));
  }
  // An index beyond a rifle's skins (a peer's made-up property) dresses that rifle in its default.
  auto dress = [this](const char* key, int index) {
    const CWeapon* skin = Skin(key, index);
    if (!skin) skin = Skin(key, 0);
    if (skin) Run(key, *skin);
  };
  dress(keyAk47, ak47);
  dress(keyM4a1, m4a1);
  dress(keyAug, aug);
  dress(keyFamas, famas);
}

void QVCustomWeapon::OnLeftRoom() {
  // Leaving tears down every player's body at once: only the own one asks, so one leave is one advert.
  if (const auto* view = GetComponent<platform::NetworkView>(); view && !view->isMine()) return;
  ReklamScript::InsterstitialGoster();
  ReklamScript::BannerGoster();
}

}  // namespace Quorvel
