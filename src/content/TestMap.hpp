#pragma once
// A small map scene as the lobby expects to find one: "_ReferencePoints" with "WelcomeCamera",
// "Hegrenades", "SpawnPoints" and "SpawnPointsNormal" (and a "TeamANormal9" that the set-up leaves
// out), and the bomb sites. Used by the match tests.
#include <string>

#include "content/RoomControllerTemplate.hpp"

namespace engine {
class App;
}
class RoomController;

namespace content {

inline constexpr const char* kTestMapName = "TestMap";
inline constexpr int kTestMapIndex = 2;

// The test map at `buildIndex` under `name`, and the round controller template it needs.
void RegisterTestMap(engine::App& app, int buildIndex = kTestMapIndex, const std::string& name = kTestMapName);

// The lobby's map set-up with the shipped templates (what a joined lobby does after the load).
RoomController* SetUpMap(engine::App& app);

}  // namespace content
