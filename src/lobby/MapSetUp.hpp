#pragma once
// What the lobby does once a map scene has loaded: the round controller at the pose of
// "_ReferencePoints/WelcomeCamera", a grenade spot at each child of "Hegrenades", and the spawn
// points of "SpawnPoints" (TeamASpawn..., TeamBSpawn...) and "SpawnPointsNormal" (TeamANormal1...8,
// TeamBNormal1...8; other names are left out) in the round controller's lists.
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class App;
class GameObject;
}  // namespace engine
class RoomController;

namespace lobby {

struct MapSetUpResult {
  RoomController* roomController = nullptr;
  std::vector<engine::GameObject*> grenadeSpots;
};

// Null round controller when the scene has no "_ReferencePoints" or the template makes none.
MapSetUpResult SetUpMap(engine::App& app, const std::string& roomControllerTemplate,
                        const std::string& grenadeSpotTemplate);

// "TeamANormal1" ... "TeamANormal8" (as name prefixes) for team "TeamANormal".
bool IsNormalPoint(std::string_view name, std::string_view team);

}  // namespace lobby
