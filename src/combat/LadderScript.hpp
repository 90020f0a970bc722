#pragma once
// Marks a ladder: sits on a trigger volume tagged "Ladder". Its transform's up is the climbing
// direction, its forward points into the ladder, and its position is the ladder's reference point.
#include "engine/Component.hpp"

namespace engine {
class Transform;
}  // namespace engine

class LadderScript : public engine::Component {
 public:
  engine::Transform* thisT = nullptr;

  void Awake() override;
  void Start() override;
};
