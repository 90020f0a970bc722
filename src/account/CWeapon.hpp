#pragma once
// One skin of a rifle: the catalog item id it sells as, its materials for the first-person view
// model and the world model, and what the catalog and the inventory say of it.
#include <memory>
#include <string>
#include <vector>

#include "account/SkinMaterial.hpp"

namespace Quorvel {

struct CWeapon {
  std::string name;  // the catalog item id in lower case; the first skin of a rifle is "default"
  std::vector<std::shared_ptr<const SkinMaterial>> materials;  // view model, one per part
  std::shared_ptr<const SkinMaterial> world;                   // world model
  int price = 0;                                               // coins, from the catalog
  bool purchased = false;                                      // from the inventory or a purchase
};

}  // namespace Quorvel
