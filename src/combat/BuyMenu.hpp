#pragma once
// The in-match purchase window on the round controller's object, enabled exactly while the round
// controller's showBuyMenu flag is set and opened on the secondary weapons. It works on copies of
// the player template's weapon lists (each spawned player replaces the last), prices them masked,
// charges through the round controller and hands the choices to the local player's inventory by
// weapon object name.
#include <memory>
#include <string>
#include <vector>

#include "combat/WeaponSet.hpp"
#include "engine/Component.hpp"
#include "engine/gui/GUIStyle.hpp"

namespace engine {
class AudioSource;
struct AudioClip;
}  // namespace engine
class PlayerWeapons;
class RoomController;
class xmlReader;

// One weapon entry as the buy menu keeps it: the weapon object's name (its identity) and its record.
struct BuyEntry {
  std::string name;
  WeaponSetPtr set;
};

// The player template's lists and chosen indices, published by whoever registers the template: a
// template is a builder, so there is no template object to read them from.
struct PlayerTemplateLists {
  bool present = false;
  std::vector<BuyEntry> primary, secondary, special, grenade, flash;
  int selectedPrimary = 0, selectedSecondary = 0, selectedSpecial = 0, selectedGrenade = 0, selectedFlash = 0;
};

class BuyMenu : public engine::Component {
 public:
  enum class BuySection { Primary = 0, Secondary = 1, Special = 2, Sniper = 3, ShotGuns = 4, HalfPrimary = 5 };

  int lastSelectedWeapon = 0;
  BuySection buySection = BuySection::Secondary;
  std::shared_ptr<const engine::AudioClip> ClickSong;
  engine::AudioSource* scoreAudioSource = nullptr;
  RoomController* rc = nullptr;
  xmlReader* xml = nullptr;
  std::string languagesPrefsName = "SelectedLanguages";
  std::vector<BuyEntry> primaryWeaponsTmp, secondaryWeaponsTmp, specialWeaponsTmp, grenadeTmp, flashTmp;
  int selectedPrimary = 0, selectedSecondary = 0, selectedSpecial = 0, selectedGrenade = 0, selectedFlash = 0,
      selectedC4 = 0;
  engine::gui::GUIStyle guiStyle;

  // Name of the delayed call that applies the choices, and its delay.
  static constexpr const char* kApplyInvoke = "ApplySelectedWeapons";
  static constexpr const char* kApplyGrenadesInvoke = "ApplySelectedWeaponsGrenades";
  static constexpr float kApplyDelay = 0.035f;

  void Start() override;
  void Update() override;
  void OnGUI() override;

  // The chosen entry's price of list `type` (1 primary, 2 secondary, 3 special, 4 grenade,
  // 5 flashbang); -1 for any other type.
  int GetWeaponCost(int type) const;
  void ApplySelectedWeapons();
  void ApplySelectedWeaponsGrenades();
  void ResetSelectedWeapons();
  void ObfuscateWeaponCost(std::vector<BuyEntry>& list, int selectedIndex);
  void ShowWeaponItems(std::vector<BuyEntry>& list, int selectedIndex, int type);

  // Which entries of its list a section shows, in row order.
  static const std::vector<int>& SectionRows(BuySection section);

  // A row's tap: buys entry `index` of list `type` (1 primary ... 5 flashbang) when the cash allows.
  void Buy(int type, int index);

 private:
  void DrawRow(std::vector<BuyEntry>& list, int index, int row, int selectedIndex, int type, bool alwaysOwned);
  PlayerWeapons* LocalWeapons() const;
  void Apply(bool all);
};
