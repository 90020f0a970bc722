#pragma once
// Map scenes built from assets/maps/*.json: box geometry (tagged "Metal" unless a box says
// otherwise), the bomb-site triggers "A" and "B", ladder volumes, water "Sea", and
// "_ReferencePoints" with "WelcomeCamera", "Hegrenades", "SpawnPoints" (TeamASpawn1...) and
// "SpawnPointsNormal" (TeamANormal1...8, TeamBNormal1...8), as the lobby's map set-up reads them.
#include <filesystem>
#include <string>
#include <vector>

namespace engine {
class App;
class Scene;
}  // namespace engine

namespace content {

struct MapBox {
  std::string name, tag;
  float center[3]{}, size[3]{1, 1, 1}, color[3]{0.55f, 0.57f, 0.6f};
  bool trigger = false;
};

struct MapPoint {
  float position[3]{};
  float yaw = 0;
};

struct MapDefinition {
  std::string name;
  float floorSize[2]{40, 40}, floorColor[3]{0.3f, 0.32f, 0.3f};
  std::vector<MapBox> boxes;  // solid geometry, then sites, ladders and water (triggers)
  MapPoint welcomeCamera;
  float welcomePitch = 20;
  std::vector<MapPoint> hegrenades, teamASpawns, teamBSpawns, teamANormal, teamBNormal;
};

// Parses one map file's text; throws std::runtime_error naming what is wrong.
MapDefinition ParseMap(const std::string& text);

// Every *.json of `folder` in file-name order; a file that does not parse is skipped with an
// error line.
std::vector<MapDefinition> LoadMaps(engine::App& app, const std::filesystem::path& folder);

void BuildMap(engine::Scene& scene, const MapDefinition& map);

// Registers the maps as scenes from `firstIndex` on, under their names.
void RegisterMaps(engine::App& app, const std::vector<MapDefinition>& maps, int firstIndex = 2);

}  // namespace content
