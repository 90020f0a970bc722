#pragma once
// A small map scene and the match object's template, as the lobby expects to find them: the map
// holds "_ReferencePoints" with "WelcomeCamera", "Hegrenades", "SpawnPoints" and
// "SpawnPointsNormal"; the template builds the round controller's object with its siblings and its
// welcome camera. Used by the match tests and the lobby.
#include <string>

namespace engine {
class App;
}
class RoomController;

namespace content {

inline constexpr const char* kRoomControllerTemplate = "RoomController";
inline constexpr const char* kTestMapName = "TestMap";
inline constexpr int kTestMapIndex = 2;

// The match object: network view, RoomController, RoomUI, MultiplayerChat, Scoreboard, BuyMenu,
// OptionsSettings, xmlReader (with the shipped language file) and an audio source, with its
// welcome camera as a child.
void RegisterRoomControllerTemplate(engine::App& app);

// The test map at `buildIndex` under `name`, and the round controller template it needs.
void RegisterTestMap(engine::App& app, int buildIndex = kTestMapIndex, const std::string& name = kTestMapName);

// The map set-up that follows a map scene's load: the round controller at the welcome camera's
// pose and the spawn-point lists from the reference points. Null when the scene has no
// "_ReferencePoints".
RoomController* SetUpMap(engine::App& app);

}  // namespace content
