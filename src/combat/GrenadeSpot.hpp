#pragma once
// A grenade pickup spot on the map: the local player walking within 2 units takes its grenade
// unless he owns one already; the spot's GrenadeOpen refills it later.
#include "engine/Component.hpp"

class GrenadeOpen;
class RoomController;

class GrenadeSpot : public engine::Component {
 public:
  GrenadeOpen* go = nullptr;
  engine::GameObject* sgr = nullptr;  // the spot's visible grenade
  RoomController* rc = nullptr;
  engine::Transform* thisT = nullptr;
  float distanceToBuyLimit = 2;
  float distance = -1;
  bool isInside = false;

  void Start() override;
  void FixedUpdate() override;
};
