// Bridge's weapon-skin step: the shop layer applies the catalog to the skin assets here.
#include "account/Bridge.hpp"

namespace Quorvel {

void Bridge::UpdateSOCWeapon() {}

}  // namespace Quorvel
