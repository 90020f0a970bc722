#pragma once
// The match object's template, which the lobby places at a map's welcome camera: network view,
// RoomController, RoomUI, MultiplayerChat, Scoreboard, BuyMenu, OptionsSettings, xmlReader (with the
// shipped language file) and an audio source, with its welcome camera as a child.
namespace engine {
class App;
}

namespace content {

inline constexpr const char* kRoomControllerTemplate = "RoomController";
// The grenade pick-up spot the lobby places at each "Hegrenades" point (the grenade layer registers it).
inline constexpr const char* kGrenadeSpotTemplate = "GrenadeSpot";

void RegisterRoomControllerTemplate(engine::App& app);

}  // namespace content
