#pragma once
// The skin shop: browse a rifle's skins on the rotatable preview, buy one for coins, equip an owned
// one (stored on the device and published as a player property). Its first tab is the coin page.
#include <string>
#include <vector>

#include "account/CWeapon.hpp"
#include "account/CWeaponSkins.hpp"
#include "account/SelectedCWeapon.hpp"
#include "account/Tab.hpp"
#include "engine/Component.hpp"
#include "engine/Object.hpp"

namespace engine {
namespace ui {
class Text;
class Button;
}  // namespace ui
}  // namespace engine

namespace Quorvel {

class QVCustomWeapon;

class QVShop : public engine::Component {
 public:
  bool Test = false;
  std::vector<Tab> tabs;  // 0 the coin page, 1 the weapon page
  std::vector<SkinTab> skinTabs;
  engine::Ref<engine::ui::Text> labelWeapon, labelPrice;
  engine::Ref<QVCustomWeapon> customWeapon;
  int currentTab = -1;      // index into tabs
  int currentSkinTab = -1;  // index into skinTabs
  CWeapon currentWeapon;
  int currentWeaponId = 0;
  SelectedCWeapon<CWeapon_AK47> selectedAk47{"ak47", CWeapon_AK47::Default};
  SelectedCWeapon<CWeapon_M4A1> selectedM4a1{"m4a1", CWeapon_M4A1::Default};
  SelectedCWeapon<CWeapon_Famas> selectedFamas{"famas", CWeapon_Famas::Default};
  SelectedCWeapon<CWeapon_Aug> selectedAug{"aug", CWeapon_Aug::Default};
  engine::Ref<engine::ui::Button> btnLeft, btnRight;
  std::string selectedWeaponClass;
  engine::Ref<engine::ui::Button> btnPurchase, btnEquip;
  engine::Ref<engine::GameObject> overlay;
  float rotSpeed = 90;

  void Start() override;

  void ChangeClass(const std::string& weaponClass);
  void ChangeSkin(int direction);
  void Equip();
  void Purchase();
  void ShowWeapon();
  void ShowCoin();
  void ActivateTab(int tab);
  void Lock(bool on);
  void GetCatalog();
  // The preview drag: a horizontal pointer delta in pixels.
  void OnDrag(float deltaX);

 private:
  // The selector of a rifle key stepped by `direction`; -1 for any other key.
  int Step(const std::string& weaponClass, int direction);
  // Where the skin of the current rifle is shown: the selected skin tab's page.
  engine::GameObject* Page() const;
};

}  // namespace Quorvel
