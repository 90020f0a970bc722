#pragma once
// The match's wire vocabulary: every room and player property key, every remote call with its
// view, parameters and target, the fixed view numbers and the colour numbers of the report calls.
// Everything that more than one client must agree on is named here and nowhere else.
//
// Value types: int = 32-bit signed, float = 32-bit IEEE, string, player = a player of the room
// (sent as its actor number), null = absent. A key never written reads as absent.
#include <cstdint>

namespace wire {

// ---- room properties ----
namespace room {
inline constexpr const char* MapName = "MapName";                    // string: map scene (creating client)
inline constexpr const char* GameMode = "GameMode";                  // string: "NORMAL", "TDM", "FFA"
inline constexpr const char* SpecMode = "SpecMode";                  // string: "CLOSE" public, "OPEN" private
inline constexpr const char* RoundDuration = "RoundDuration";        // float: seconds per round / match
inline constexpr const char* KillLimit = "KillLimit";                // int: "FFA" only; absent reads as -1
inline constexpr const char* ReferenceTime = "ReferenceTime";        // float: clock time the round/match/pause began
inline constexpr const char* GameStatus = "GameStatus";              // int: RoundStatus below
inline constexpr const char* HowPlayer = "HowPlayer";                // int: players in teams A and B when written
inline constexpr const char* C4Who = "C4Who";                        // string: bomb carrier's name, "" none
inline constexpr const char* TeamAScore = "TeamAScore";              // int: team A kills this match
inline constexpr const char* TeamBScore = "TeamBScore";              // int: team B kills this match
inline constexpr const char* TeamANormalScore = "TeamANormalScore";  // int: rounds won by team A
inline constexpr const char* TeamBNormalScore = "TeamBNormalScore";  // int: rounds won by team B
inline constexpr const char* WinningPlayer = "WinningPlayer";        // player or null: the "FFA" winner
}  // namespace room

// ---- player properties (each client writes its own table, the room master where named) ----
namespace player {
inline constexpr const char* Team = "Team";          // int: Team below (0 none/spectator, 1 team A, 2 team B)
inline constexpr const char* PlayerHP = "PlayerHP";  // int: 100 after spawn, -1 not in play, <= 0 dead
inline constexpr const char* Kills = "Kills";        // int (room master)
inline constexpr const char* Deaths = "Deaths";      // int (room master)
inline constexpr const char* Ping = "Ping";          // int: milliseconds, own client every 3.5 s
inline constexpr const char* ak47 = "ak47";          // int: chosen skins
inline constexpr const char* aug = "aug";
inline constexpr const char* famas = "famas";
inline constexpr const char* m4a1 = "m4a1";
}  // namespace player

// ---- game modes, teams and round status ----
namespace mode {
inline constexpr const char* NORMAL = "NORMAL";
inline constexpr const char* TDM = "TDM";
inline constexpr const char* FFA = "FFA";
}  // namespace mode

// The numbers the "Team" player key carries. A number outside this list (a peer's mistake) is kept
// as it came: it equals no team.
enum class Team : int32_t {
  None = 0,  // not in a team yet, or a spectator
  A = 1,     // "Counter"
  B = 2,     // "Terorist"
};

// The numbers the "GameStatus" room key carries.
enum class RoundStatus : int32_t {
  Playing = 0,
  TeamAWon = 1,
  TeamBWon = 2,
  DrawOrFfaWinner = 3,  // "TDM" draw, "FFA" winner ("WinningPlayer"), "NORMAL" no one won
};

// ---- scene objects the match finds by name ----
namespace object {
inline constexpr const char* C4n = "C4n(Clone)";      // the planted bomb
inline constexpr const char* C4Box = "C4Box(Clone)";  // the bomb box a dead carrier dropped
}  // namespace object

// ---- network views with fixed numbers, owned by the room (the master's copy controls) ----
inline constexpr int kRoomControllerView = 100;
inline constexpr int kBombView = 166;

// ---- remote calls ----
enum class Target { All, Others };  // All: the sender runs it at once too; Others: everyone else

struct RemoteCall {
  const char* name;
  const char* view;    // whose view carries it
  const char* params;  // parameter types in order
  Target target;
};

namespace rpc {
inline constexpr RemoteCall DamageRemote{
    "DamageRemote", "victim", "int[3] (weapon or -raw damage, body part, direction), int attacker", Target::All};
inline constexpr RemoteCall KillPlayer{"KillPlayer", "victim", "int killer", Target::All};
inline constexpr RemoteCall FireRemoteRPC{"FireRemoteRPC", "shooter", "", Target::Others};
inline constexpr RemoteCall FireRemoteRPCC4Fire{"FireRemoteRPCC4Fire", "planter", "", Target::All};
inline constexpr RemoteCall FireRemoteRPCC4Idle{"FireRemoteRPCC4Idle", "planter", "", Target::Others};
inline constexpr RemoteCall DoReloadRemote{"DoReloadRemote", "player", "", Target::Others};
inline constexpr RemoteCall DiffuseC4Now{"DiffuseC4Now", "defuser", "", Target::All};
inline constexpr RemoteCall WonCT{"WonCT", "room master's player", "", Target::All};
inline constexpr RemoteCall WonT{"WonT", "room master's player", "", Target::All};
inline constexpr RemoteCall BoxC4Fire{"BoxC4Fire", "dead carrier", "", Target::Others};
inline constexpr RemoteCall PostActivityRemote{
    "PostActivityRemote", "round controller (100)",
    "string left, string middle, string right, int left colour, int right colour", Target::All};
inline constexpr RemoteCall PostActivityRemoteWeapons{
    "PostActivityRemoteWeapons", "round controller (100)",
    "string killer, string weapon, string victim, int killer colour, int victim colour", Target::All};
inline constexpr RemoteCall Explode{"Explode", "bomb (166)", "", Target::All};
inline constexpr RemoteCall Difuse2{"Difuse2", "bomb (166)", "", Target::All};
inline constexpr RemoteCall SendChatRemote{"SendChatRemote", "round controller (100)",
                                           "string sender, string text, int sender team, bool team chat", Target::All};
}  // namespace rpc

// Colour numbers of the two report calls: 1 team A colour, 2 team B colour, anything else (0 by
// convention) the HUD colour.
namespace colour {
inline constexpr int HUD = 0;
inline constexpr int TeamA = 1;
inline constexpr int TeamB = 2;
}  // namespace colour

}  // namespace wire

#include "platform/rooms/RoomPlayer.hpp"
#include "platform/rooms/RoomValues.hpp"

namespace wire {

// The counter pattern of every score and kill count: absent counts as 0, so the first increase
// writes 1. Puts `key` = current + 1 into `changes`, to be written alone or with the other keys
// of the same moment.
void PutIncrement(platform::Table& changes, const platform::Table& current, const char* key);

// ---- scene object names the code finds (maps, templates' clones) ----
namespace scene {
inline constexpr const char* ReferencePoints = "_ReferencePoints";     // map: the lobby's set-up points
inline constexpr const char* WelcomeCamera = "WelcomeCamera";          // its child: the round controller's pose
inline constexpr const char* Hegrenades = "Hegrenades";                // its child: grenade spot poses
inline constexpr const char* SpawnPoints = "SpawnPoints";              // "TDM"/"FFA" spawns
inline constexpr const char* SpawnPointsNormal = "SpawnPointsNormal";  // "NORMAL" spawns
inline constexpr const char* TeamASpawn = "TeamASpawn";                // name prefixes of the spawns
inline constexpr const char* TeamBSpawn = "TeamBSpawn";
inline constexpr const char* TeamANormal = "TeamANormal";  // followed by 1...8
inline constexpr const char* TeamBNormal = "TeamBNormal";
inline constexpr const char* BombSiteA = "A";  // tags of the bomb-site triggers
inline constexpr const char* BombSiteB = "B";
inline constexpr const char* Metal = "Metal";          // tag of metal surfaces
inline constexpr const char* Ladder = "Ladder";        // tag of ladder volumes
inline constexpr const char* Sea = "Sea";              // tag of water volumes
inline constexpr const char* FlashBang = "FlashBang";  // the HUD's white-out overlay
inline constexpr const char* BombLight = "C4Point";    // the planted bomb's light
inline constexpr const char* Announcer = "Molvek";
}  // namespace scene

// An int property; absent (or of another type) reads as `fallback`.
int ReadInt(const platform::Table& table, const char* key, int fallback = 0);

// ---- typed teams and statuses on the wire (the numbers above, unchanged) ----
inline platform::Value ToValue(Team team) { return static_cast<int32_t>(team); }
inline platform::Value ToValue(RoundStatus status) { return static_cast<int32_t>(status); }
inline Team ToTeam(int32_t number) { return static_cast<Team>(number); }
inline int32_t Number(Team team) { return static_cast<int32_t>(team); }
inline int32_t Number(RoundStatus status) { return static_cast<int32_t>(status); }
// In team A or team B (not none, a spectator or an unknown number).
inline bool InTeam(Team team) { return team == Team::A || team == Team::B; }
// The other of the two teams; None for anything else.
inline Team Opponent(Team team) { return team == Team::A ? Team::B : team == Team::B ? Team::A : Team::None; }
// The colour number (see colour above) of a team's report text: the team's number, kept as it came.
inline int32_t ColourOf(Team team) { return Number(team); }
// The status of a round won by `team` (team A or B).
inline RoundStatus WonBy(Team team) { return team == Team::A ? RoundStatus::TeamAWon : RoundStatus::TeamBWon; }
// A "NORMAL" round or a team match decided for team A or B.
inline bool IsTeamWin(RoundStatus status) { return status == RoundStatus::TeamAWon || status == RoundStatus::TeamBWon; }

// A player's "Team"; absent reads as `fallback`.
Team TeamOf(const platform::Table& playerTable, Team fallback = Team::None);
Team TeamOf(const platform::RoomPlayer& player, Team fallback = Team::None);
// The room's "GameStatus"; absent reads as `fallback`.
RoundStatus StatusOf(const platform::Table& roomTable, RoundStatus fallback = RoundStatus::Playing);

}  // namespace wire
