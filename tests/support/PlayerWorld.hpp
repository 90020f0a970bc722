#pragma once
// Players in a match on the fixture map: the match world of several clients in one room, with the
// fixture geometry built into each client's map scene, teams chosen and player objects created
// through the room service the way a spawn creates them. Shared by the player and combat tests.
#include <string>
#include <vector>

#include "combat/FPSWeapon.hpp"
#include "combat/PlayerWeapons.hpp"
#include "content/FixtureMap.hpp"
#include "content/PlayerTemplate.hpp"
#include "engine/App.hpp"
#include "engine/Camera.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/ui/Text.hpp"
#include "match/MatchWorld.hpp"
#include "platform/rooms/NetworkView.hpp"
#include "player/PlayerNetwork.hpp"

namespace playertest {

using matchtest::Client;
using platform::ToValue;

class PlayerWorld : public matchtest::MatchWorld {
 public:
  // Joins and builds the fixture geometry into the client's map scene.
  Client& JoinFixture(const std::string& name, const matchtest::RoomSetup& setup = {}) {
    Client& c = Join(name, setup);
    engine::App::Scope scope(*c.app);
    content::FixtureMap::Build(c.app->scenes.activeScene());
    return c;
  }

  void ChooseTeam(Client& c, int team) {
    {
      engine::App::Scope scope(*c.app);
      c.rooms->SetLocalPlayerProperties({{wire::player::Team, ToValue(team)}});
    }
    StepUntil([&] {
      for (auto& other : clients)
        if (other->rooms->GetPlayer(Actor(c))->Get<int32_t>(wire::player::Team) != team) return false;
      return true;
    });
  }

  // Creates `c`'s player object at `position` looking along `yaw` (degrees about y), closes the
  // team window so that input counts, and steps until every client holds a copy.
  PlayerNetwork* Spawn(Client& c, engine::Vector3 position, float yaw = 0) {
    PlayerNetwork* pn = nullptr;
    {
      engine::App::Scope scope(*c.app);
      engine::GameObject* o =
          c.rooms->Instantiate(content::kPlayerTemplate, position, engine::Quaternion::Euler(0, yaw, 0));
      pn = o ? o->GetComponent<PlayerNetwork>() : nullptr;
      if (pn) c.rc()->ourPlayer = engine::Ref<PlayerNetwork>(pn);
      c.rc()->showScoreBoard = false;
      if (c.rc()->welcomeCamera) c.rc()->welcomeCamera->gameObject().SetActive(false);  // as a spawn does
    }
    const int actor = Actor(c);
    StepUntil([&] {
      for (auto& other : clients)
        if (!CopyOf(*other, actor)) return false;
      return true;
    });
    return pn;
  }

  // `viewer`'s copy of `owner`'s player object (the own one when they are the same).
  PlayerNetwork* CopyOf(Client& viewer, int ownerActor) {
    engine::App::Scope scope(*viewer.app);
    for (PlayerNetwork* pn : viewer.app->FindObjectsOfType<PlayerNetwork>()) {
      auto* view = pn->GetComponent<platform::NetworkView>();
      if (view && view->ownerActor() == ownerActor) return pn;
    }
    return nullptr;
  }
  PlayerNetwork* CopyOf(Client& viewer, Client& owner) { return CopyOf(viewer, Actor(owner)); }

  int HP(Client& viewer, Client& of) {
    return viewer.rooms->GetPlayer(Actor(of))->Get<int32_t>(wire::player::PlayerHP).value_or(-1000);
  }
  int PlayerInt(Client& viewer, Client& of, const char* key) {
    return viewer.rooms->GetPlayer(Actor(of))->Get<int32_t>(key).value_or(0);
  }

  // Holds the fire button of `c` for `seconds`.
  void HoldFire(Client& c, float seconds, float dt = kDt) {
    c.gs().input.mobileFiring = true;
    const int n = static_cast<int>(seconds / dt + 0.5f);
    for (int i = 0; i < n; ++i) Step(dt);
    c.gs().input.mobileFiring = false;
    Step(dt);
  }
};

}  // namespace playertest
