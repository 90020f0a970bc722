// The buy menu: copies of the template's lists with masked prices, the window with its six tabs
// and the rows of each section, the purchases per list, and handing the choices to the inventory.
#include "combat/BuyMenu.hpp"

#include <algorithm>

#include "combat/FPSWeapon.hpp"
#include "combat/PlayerWeapons.hpp"
#include "engine/App.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/gui/GUI.hpp"
#include "engine/gui/GUISkin.hpp"
#include "launcher/xmlReader.hpp"
#include "match/GameSettings.hpp"
#include "match/RoomController.hpp"
#include "player/PlayerNetwork.hpp"

using engine::Rect;
using engine::gui::GUI;

namespace {

// Copies a template list, moving its chosen entry (outside the list: the first) to the front.
std::vector<BuyEntry> CopyWithChosenFirst(const std::vector<BuyEntry>& list, int chosen) {
  // Each WeaponSet is copied too, so masking prices later does not write into the template. The
  // rotation moves one entry and shifts those before it: a b c d with `chosen` 2 becomes c a b d,
  // and entries after the chosen one keep their index.
  std::vector<BuyEntry> out;
  out.reserve(list.size());
  for (const BuyEntry& e : list) out.push_back({e.name, std::make_shared<WeaponSet>(*e.set)});
  if (chosen < 0 || chosen >= static_cast<int>(out.size())) chosen = 0;
  if (chosen > 0) std::rotate(out.begin(), out.begin() + chosen, out.begin() + chosen + 1);
  return out;
}

// The inventory index of the entry whose first-person weapon has `name` (the last match wins); -1 if none.
int IndexByName(const std::vector<WeaponSetPtr>& inventory, const std::string& name) {
  int found = -1;
  for (size_t i = 0; i < inventory.size(); ++i)
    if (inventory[i] && inventory[i]->firstPersonWeapon && inventory[i]->firstPersonWeapon->gameObject().name() == name)
      found = static_cast<int>(i);
  return found;
}

}  // namespace

// The numbers are indices into the menu's list as Start has reordered it, in the order they are
// drawn: Secondary shows entry 4 above entry 3. The four primary sections share one list, where
// entries 0 and 1 have no row. An index beyond the list is skipped by DrawRow.
const std::vector<int>& BuyMenu::SectionRows(BuySection section) {
  static const std::vector<int> kHalfPrimary{2, 4, 3, 15}, kPrimary{5, 6, 7, 8, 14}, kShotGuns{9, 10},
      kSniper{11, 12, 13}, kSecondary{0, 1, 2, 4, 3}, kNone{};
  switch (section) {
    case BuySection::HalfPrimary:
      return kHalfPrimary;
    case BuySection::Primary:
      return kPrimary;
    case BuySection::ShotGuns:
      return kShotGuns;
    case BuySection::Sniper:
      return kSniper;
    case BuySection::Secondary:
      return kSecondary;
    case BuySection::Special:
      return kNone;
  }
  return kNone;
}

void BuyMenu::Start() {
  engine::App& app = Component::app();
  scoreAudioSource = GetComponent<engine::AudioSource>();
  xml = GetComponent<xmlReader>();
  rc = GetComponent<RoomController>();
  // Without a stored language the first one, 0, is used.
  if (xml) xml->currentLanguage = app.prefs.HasKey(languagesPrefsName) ? app.prefs.GetInt(languagesPrefsName) : 0;
  primaryWeaponsTmp.clear();
  secondaryWeaponsTmp.clear();
  specialWeaponsTmp.clear();
  grenadeTmp.clear();
  flashTmp.clear();
  const PlayerTemplateLists& t = app.Global<PlayerTemplateLists>();
  // Without a player prefab or template lists the menu's lists stay empty, and DrawRow then draws
  // no rows.
  if (rc && !rc->playerPrefab.empty() && t.present) {
    primaryWeaponsTmp = CopyWithChosenFirst(t.primary, t.selectedPrimary);
    secondaryWeaponsTmp = CopyWithChosenFirst(t.secondary, t.selectedSecondary);
    specialWeaponsTmp = CopyWithChosenFirst(t.special, t.selectedSpecial);
    grenadeTmp = CopyWithChosenFirst(t.grenade, t.selectedGrenade);
    flashTmp = CopyWithChosenFirst(t.flash, t.selectedFlash);
    // The chosen entries now stand at the front, so index 0 is the selection in all five lists,
    // and masking with 0 makes exactly those free.
    selectedPrimary = selectedSecondary = selectedSpecial = selectedGrenade = selectedFlash = 0;
    for (auto* list : {&primaryWeaponsTmp, &secondaryWeaponsTmp, &specialWeaponsTmp, &grenadeTmp, &flashTmp})
      ObfuscateWeaponCost(*list, 0);
  }
  // The menu starts switched off and has to be enabled before it is shown.
  SetEnabled(false);
}

// Stores 0 for the selected entry and for costs that are not positive. This happens once, in
// Start, so buying another weapon does not change prices: the starting one remains free to take
// back, and a bought one keeps its price.
void BuyMenu::ObfuscateWeaponCost(std::vector<BuyEntry>& list, int selectedIndex) {
  const GameSettings& gs = GameSettings::Get();
  for (size_t i = 0; i < list.size(); ++i) {
    WeaponSet& s = *list[i].set;
    const int price = static_cast<int>(i) != selectedIndex && s.weaponCost > 0 ? s.weaponCost : 0;
    s.obfuscatedPrice = gs.Obfuscate(price);
  }
}

// Prices the current selection of a list, with 1 to 5 for primary, secondary, special, grenade and
// flash. An unknown type or a selection outside its list gives -1, which callers must tell from a
// free weapon's 0.
int BuyMenu::GetWeaponCost(int type) const {
  const std::vector<BuyEntry>* list = nullptr;
  int index = 0;
  switch (type) {
    case 1:
      list = &primaryWeaponsTmp, index = selectedPrimary;
      break;
    case 2:
      list = &secondaryWeaponsTmp, index = selectedSecondary;
      break;
    case 3:
      list = &specialWeaponsTmp, index = selectedSpecial;
      break;
    case 4:
      list = &grenadeTmp, index = selectedGrenade;
      break;
    case 5:
      list = &flashTmp, index = selectedFlash;
      break;
    default:
      return -1;
  }
  if (index < 0 || index >= static_cast<int>(list->size())) return -1;
  return GameSettings::Get().Deobfuscate((*list)[static_cast<size_t>(index)].set->obfuscatedPrice);
}

// Null while there is no round controller or no local player, so callers have to check it.
PlayerWeapons* BuyMenu::LocalWeapons() const {
  PlayerNetwork* p = rc ? rc->ourPlayer.get() : nullptr;
  return p ? p->playerWeapons : nullptr;
}

void BuyMenu::Update() {
  // The special weapon is not bought here, so the menu follows the inventory's choice.
  if (PlayerWeapons* w = LocalWeapons()) selectedSpecial = w->selectedSpecial;
}

// Hands the menu's choices to the local player's inventory; without a player nothing happens. With
// `all` false only grenade and flash are passed on, and the weapon in hand is not reselected.
void BuyMenu::Apply(bool all) {
  PlayerWeapons* w = LocalWeapons();
  if (!w) return;
  // Matches by name because the menu's order differs from the inventory's. A choice that is not
  // found leaves the inventory's former selection in place.
  auto match = [](const std::vector<BuyEntry>& menu, int chosen, const std::vector<WeaponSetPtr>& inventory, int& out) {
    if (chosen < 0 || chosen >= static_cast<int>(menu.size())) return;
    const int i = IndexByName(inventory, menu[static_cast<size_t>(chosen)].name);
    if (i >= 0) out = i;
  };
  if (all) {
    match(primaryWeaponsTmp, selectedPrimary, w->primaryWeapons, w->selectedPrimary);
    match(secondaryWeaponsTmp, selectedSecondary, w->secondaryWeapons, w->selectedSecondary);
    match(specialWeaponsTmp, selectedSpecial, w->specialWeapons, w->selectedSpecial);
  }
  match(grenadeTmp, selectedGrenade, w->Grenade, w->selectedGrenade);
  match(flashTmp, selectedFlash, w->Flash, w->selectedFlash);
  // Comes last, so that the weapon is picked from the selections just written.
  if (all) w->GetWeaponToSelect(lastSelectedWeapon);
}

void BuyMenu::ApplySelectedWeapons() { Apply(true); }

void BuyMenu::ApplySelectedWeaponsGrenades() { Apply(false); }

// Returns the menu to the free front entries. The inventory keeps its own selections until the
// next Apply.
void BuyMenu::ResetSelectedWeapons() {
  selectedPrimary = selectedSecondary = selectedSpecial = selectedGrenade = selectedFlash = selectedC4 = 0;
  GameSettings::Get().input.switchWeaponIndex = 1;
}

// Needs a round controller, a type from 1 to 5 and an index inside that list; DrawRow, its caller,
// has checked the index. A price equal to the cash left is still accepted.
void BuyMenu::Buy(int type, int index) {
  const int cash = rc->GetCash();
  std::vector<BuyEntry>* lists[] = {nullptr,     &primaryWeaponsTmp, &secondaryWeaponsTmp, &specialWeaponsTmp,
                                    &grenadeTmp, &flashTmp};
  const int price = GameSettings::Get().Deobfuscate((*lists[type])[static_cast<size_t>(index)].set->obfuscatedPrice);
  if (price > cash) return;
  const bool alive = static_cast<bool>(rc->ourPlayer);
  GameSettings& gs = GameSettings::Get();
  switch (type) {
    case 1:
      selectedPrimary = index;
      // SubstractCash gets the list's number, not a price, so the selection is stored first: until
      // then GetWeaponCost(1) would still price the former weapon.
      rc->SubstractCash(1);
      if (alive) {
        lastSelectedWeapon = 1;
        Invoke(kApplyInvoke, kApplyDelay, [this] { ApplySelectedWeapons(); });
      }
      rc->showBuyMenu = false;
      break;
    case 2:
      selectedSecondary = index;
      rc->SubstractCash(2);
      if (alive) {
        const PlayerWeapons* w = LocalWeapons();
        // Both the weapon to reselect and the input's index become 2 when the inventory's primary
        // selection is 2 or higher, else 1. This reads the inventory, not the menu's own
        // selectedPrimary.
        lastSelectedWeapon = gs.input.switchWeaponIndex = w && w->selectedPrimary >= 2 ? 2 : 1;
        Invoke(kApplyInvoke, kApplyDelay, [this] { ApplySelectedWeapons(); });
      }
      rc->showBuyMenu = false;
      break;
    case 4:
      // The only grenade row drawn is entry 1, and the only flash row below is entry 2, so the
      // fixed numbers match the clicked index. Unlike a gun, neither closes the menu, so both can
      // be bought in one visit.
      selectedGrenade = 1;
      rc->SubstractCash(4);
      Invoke(kApplyGrenadesInvoke, kApplyDelay, [this] { ApplySelectedWeaponsGrenades(); });
      break;
    case 5:
      selectedFlash = 2;
      rc->SubstractCash(5);
      Invoke(kApplyGrenadesInvoke, kApplyDelay, [this] { ApplySelectedWeaponsGrenades(); });
      break;
    default:
      break;
  }
}

void BuyMenu::OnGUI() {
  // The window, DrawRow and Buy use rc without a further check and rely on this one.
  if (!rc) return;
  engine::App& app = Component::app();
  const GameSettings& gs = GameSettings::Get();
  GUI::SetSkin(gs.guiSkin);
  // Whole-number halves keep the 440 by 420 window on whole pixels: a screen 1365 wide gives 682
  // and a left edge at 462.
  const float hw = static_cast<float>(app.screen.width() / 2), hh = static_cast<float>(app.screen.height() / 2);
  GUI::Window(
      0, Rect(hw - 220, hh - 210, 440, 420),
      [this, &gs](int) {
        auto label = [&](int n) -> std::string { return xml ? xml->Label(n) : std::string(); };
        GUI::Label(Rect(15, 0, 300, 35), label(67));
        if (GUI::Button(Rect(412, 1, 28, 29), "", gs.closeButtonStyle)) rc->showBuyMenu = false;
        struct Tab {
          float y;
          int key;
          BuySection section;
        };
        static constexpr Tab kTabs[] = {{40, 100, BuySection::Secondary}, {102, 101, BuySection::HalfPrimary},
                                        {164, 102, BuySection::Primary},  {226, 103, BuySection::ShotGuns},
                                        {288, 104, BuySection::Sniper},   {350, 105, BuySection::Special}};
        for (const Tab& t : kTabs) {
          // The open section's tab is disabled, so it cannot be clicked again; the state is
          // switched back on after the loop, or the rows would inherit it from the last tab.
          GUI::SetEnabled(buySection != t.section);
          if (GUI::Button(Rect(15, t.y, 140, 38), label(t.key), gs.buyMenuButtonStyle)) {
            if (scoreAudioSource && ClickSong) scoreAudioSource->PlayOneShot(ClickSong);
            buySection = t.section;
          }
        }
        GUI::SetEnabled(true);
        switch (buySection) {
          case BuySection::Secondary:
            ShowWeaponItems(secondaryWeaponsTmp, selectedSecondary, 2);
            break;
          case BuySection::Special:
            // Three lists share this page; their fixed rows 0, 1 and 2 keep them from covering
            // each other.
            ShowWeaponItems(specialWeaponsTmp, selectedSpecial, 3);
            ShowWeaponItems(grenadeTmp, selectedGrenade, 4);
            ShowWeaponItems(flashTmp, selectedFlash, 5);
            break;
          default:
            // The four primary sections differ only in the rows that ShowWeaponItems picks through
            // buySection.
            ShowWeaponItems(primaryWeaponsTmp, selectedPrimary, 1);
            break;
        }
      },
      "");
}

void BuyMenu::ShowWeaponItems(std::vector<BuyEntry>& list, int selectedIndex, int type) {
  // On the special page the call for type 3 comes first and draws the box; drawing it again for
  // grenade or flash would paint over the rows above.
  if (type != 4 && type != 5) GUI::Box(Rect(170, 39, 255, 350), "");
  switch (type) {
    case 3:
      DrawRow(list, 0, 0, selectedIndex, type, /*alwaysOwned=*/true);
      return;
    case 4:
      DrawRow(list, 1, 1, selectedIndex, type, false);
      return;
    case 5:
      DrawRow(list, 2, 2, selectedIndex, type, false);
      return;
    default:
      break;
  }
  const std::vector<int>& rows = SectionRows(type == 2 ? BuySection::Secondary : buySection);
  for (size_t r = 0; r < rows.size(); ++r) DrawRow(list, rows[r], static_cast<int>(r), selectedIndex, type, false);
}

void BuyMenu::DrawRow(std::vector<BuyEntry>& list, int index, int row, int selectedIndex, int type, bool alwaysOwned) {
  if (index < 0 || index >= static_cast<int>(list.size())) return;
  const GameSettings& gs = GameSettings::Get();
  const BuyEntry& e = list[static_cast<size_t>(index)];
  // Rows are 70 high from 39 down, so five of them end at 389, the lower edge of the box.
  const float y = 39 + 70 * static_cast<float>(row);
  const int cash = rc->GetCash();
  const int price = gs.Deobfuscate(e.set->obfuscatedPrice);
  // The special weapon counts as owned whatever the selection, so it shows no price and never
  // reaches Buy.
  const bool chosen = alwaysOwned || index == selectedIndex;
  GUI::SetEnabled(!chosen && price <= cash);
  if (GUI::Button(Rect(169, y, 256, 70), chosen ? (xml ? xml->Label(71) : std::string()) : std::string()) && !chosen)
    Buy(type, index);
  GUI::SetEnabled(true);
  if (!chosen) {
    guiStyle.fontSize = 22;
    guiStyle.alignment = engine::gui::TextAnchor::UpperCenter;
    guiStyle.normal.textColor = price > cash ? gs.customRedColor : gs.drawColor;
    GUI::Label(Rect(330, y + 27, 70, 50), std::to_string(price) + " $", guiStyle);
    // guiStyle is a member shared by all rows, so colour, size and alignment are set anew before
    // each text.
    guiStyle.normal.textColor = engine::Color(1, 1, 1, 1);
  }
  if (e.set->gunPreview)
    GUI::DrawTexture(Rect(175, y - 5, 150, 75), e.set->gunPreview, engine::gui::ScaleMode::ScaleToFit);
  guiStyle.fontSize = 12;
  guiStyle.alignment = engine::gui::TextAnchor::UpperLeft;
  guiStyle.normal.textColor = engine::Color(1, 1, 1, 1);
  std::string name = e.name;
  // Changes only the text shown. Apply looks weapons up by e.name, so the entry itself must keep
  // its name.
  if (type == 1 && index == 7) name = "552";
  if (type == 1 && index == 8) name = "AUG";
  GUI::Label(Rect(160, y + 50, 70, 70), name, guiStyle);
}
