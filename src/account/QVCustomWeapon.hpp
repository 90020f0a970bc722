#pragma once
// Dresses weapon slots with skins: the shop's preview on request, and a player's networked body
// once, when the room service creates it, from its creator's four skin properties. Leaving a room
// asks the advert component for an interstitial and then the banner.
#include <string>
#include <vector>

#include "account/CWeapon.hpp"
#include "account/WeaponClass.hpp"
#include "engine/Component.hpp"
#include "platform/rooms/RoomCallbacks.hpp"

namespace Quorvel {

class QVCustomWeapon : public engine::Component, public platform::RoomCallbacks {
 public:
  std::vector<WeaponClass> weaponClasses;
  std::string testClassName;
  int testWeaponId = 0;

  static constexpr const char* keyAk47 = "ak47";
  static constexpr const char* keyM4a1 = "m4a1";
  static constexpr const char* keyAug = "aug";
  static constexpr const char* keyFamas = "famas";
  static constexpr int indexAk47 = 0;
  static constexpr int indexAug = 1;
  static constexpr int indexFamas = 2;
  static constexpr int indexM4a1 = 3;

  // "ak47" 0, "aug" 1, "famas" 2, "m4a1" 3, anything else 0.
  static int KeyToIndex(const std::string& key);
  // The skin at `index` of the rifle `key` in Bridge.SOCWeapons, or null when there is none.
  static const CWeapon* Skin(const std::string& key, int index);

  void Run(const std::string& name, const CWeapon& weapon);
  void Test();

  void OnNetworkInstantiate(const platform::MessageInfo& info) override;
  void OnLeftRoom() override;

  static constexpr const char* kLog = "QVCustomWeapon.cs  ";
};

}  // namespace Quorvel
