/*
 * Registers a scene whose objects are made by a callback, together with the templates a match on
 * it needs, and then runs the lobby's set-up over it. All of it hangs under one reference root,
 * where spots are told apart by name or tag and not by pointer. RegisterTestMap has to come before
 * the scene is loaded, and SetUpMap after.
 */
#include "content/TestMap.hpp"

#include "content/PlayerTemplate.hpp"
#include "content/RoomControllerTemplate.hpp"
#include "engine/App.hpp"
#include "lobby/MapSetUp.hpp"
#include "match/Wire.hpp"

namespace content {

namespace {

// Position and rotation are written after the parenting, so both are relative to `parent`.
engine::GameObject& Child(engine::Scene& scene, engine::GameObject& parent, std::string name, engine::Vector3 pos,
                          engine::Quaternion rot = {}) {
  engine::GameObject& o = scene.CreateObject(std::move(name));
  o.transform().SetParent(&parent.transform(), false);
  o.transform().SetLocalPosition(pos);
  o.transform().SetLocalRotation(rot);
  return o;
}

}  // namespace

void RegisterTestMap(engine::App& app, int buildIndex, const std::string& name) {
  RegisterRoomControllerTemplate(app);
  RegisterPlayerTemplate(app);
  app.scenes.Register(buildIndex, name, [](engine::Scene& scene) {
    namespace names = wire::scene;
    engine::GameObject& refs = scene.CreateObject(names::ReferencePoints);
    Child(scene, refs, names::WelcomeCamera, {0, 12, -30}, engine::Quaternion::Euler(20, 0, 0));
    engine::GameObject& grenades = Child(scene, refs, names::Hegrenades, {});
    Child(scene, grenades, "Hegrenade1", {-8, 0, 4});
    Child(scene, grenades, "Hegrenade2", {8, 0, 4});

    engine::GameObject& spawns = Child(scene, refs, names::SpawnPoints, {});
    // Team A stands at x = -20 and team B at x = 20, turned by opposite quarter turns; i = 1, 2, 3
    // gives z = 4, 8, 12.
    for (int i = 1; i <= 3; ++i) {
      Child(scene, spawns, names::TeamASpawn + std::to_string(i), {-20.0f, 0, 4.0f * i},
            engine::Quaternion::Euler(0, 90, 0));
      Child(scene, spawns, names::TeamBSpawn + std::to_string(i), {20.0f, 0, 4.0f * i},
            engine::Quaternion::Euler(0, -90, 0));
    }
    engine::GameObject& normal = Child(scene, refs, names::SpawnPointsNormal, {});
    // Four spots a side at z = 3, 6, 9 and 12, left unturned.
    for (int i = 1; i <= 4; ++i) {
      Child(scene, normal, names::TeamANormal + std::to_string(i), {-24.0f, 0, 3.0f * i});
      Child(scene, normal, names::TeamBNormal + std::to_string(i), {24.0f, 0, 3.0f * i});
    }
    Child(scene, normal, std::string(names::TeamANormal) + "9", {0, 0, 0});  // outside 1...8: left out

    // Bomb sites, for the layers that walk and plant.
    Child(scene, refs, names::BombSiteA, {-10, 0, 20}).SetTag(names::BombSiteA);
    Child(scene, refs, names::BombSiteB, {10, 0, 20}).SetTag(names::BombSiteB);
  });
}

RoomController* SetUpMap(engine::App& app) {
  return lobby::SetUpMap(app, kRoomControllerTemplate, kGrenadeSpotTemplate).roomController;
}

}  // namespace content
