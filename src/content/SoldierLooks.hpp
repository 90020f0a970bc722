#pragma once
// The body's team look: the clothes take the colour of the team whose model (Counter or Teror) the
// player object shows, and the model's own headgear shows with it. (The equipped skins dress the
// rifles the body carries, not its clothes: QVCustomWeapon on the player object.)
#include <vector>

#include "engine/Component.hpp"
#include "engine/Math.hpp"

namespace engine {
class ShapeRenderer;
}

namespace content {

class SoldierLooks : public engine::Component {
 public:
  engine::GameObject* counter = nullptr;
  engine::GameObject* teror = nullptr;
  std::vector<engine::ShapeRenderer*> clothes;   // team colour
  std::vector<engine::ShapeRenderer*> trousers;  // team colour, darker
  std::vector<engine::ShapeRenderer*> counterGear, terorGear;

  // True when the object shows the Teror model (and not the Counter one).
  bool ShowsTeror() const;
  void LateUpdate() override;
};

}  // namespace content
