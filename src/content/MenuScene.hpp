#pragma once
// Scene 1, the menu: the lobby (ConnectMenu with its options component and language reader) and
// its canvas (player name, language and country, the room browser, quick play, join by name, the
// room-creation choices), the quality toggles, the session check, the popup, the GUI styles, and
// placeholders for the menu features (shop, leaderboard, daily gift, coins).
#include <string>
#include <vector>

#include "lobby/AvailableMaps.hpp"

namespace engine {
class App;
class Scene;
}  // namespace engine

namespace content {

inline constexpr const char* kRoomRowTemplate = "RoomRow";

struct MenuSettings {
  std::vector<AvailableMaps> maps;
  std::string region;
  bool fullScreen = true;     // whether the lobby makes the screen full-screen
  bool refreshOnOpen = true;  // list the rooms as soon as the menu shows
};

// The canvas room list's row (RoomParams with its button and five labels).
void RegisterRoomRowTemplate(engine::App& app);
void BuildMenuScene(engine::Scene& scene, const MenuSettings& settings);

}  // namespace content
