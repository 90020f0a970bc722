#pragma once
// Every tunable of the room service in one place, with its default. The program reads the same
// keys from a JSON file (LoadServerConfig); docs/rooms.md lists them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "server/rooms/ServerLog.hpp"

namespace server::rooms {

struct ServerLimits {
  size_t maxMessageBytes = 16 * 1024;    // one encoded client message
  size_t maxPeers = 4096;                // connected clients
  size_t maxRooms = 1000;                // rooms on this server, all apps together
  int32_t maxPlayersPerRoom = 64;        // caps every room, also "unlimited" (0) ones
  size_t maxPropertiesPerTable = 64;     // keys in one room or player table after a write
  size_t maxKeyBytes = 64;               // one property key
  size_t maxNameBytes = 128;             // app id, game version, nickname, room, template and method names
  size_t maxStringBytes = 1024;          // one string value
  size_t maxListEntries = 256;           // values in a parameter list, stream record, creation data, int array
  size_t maxViewsPerPlayer = 64;         // live instantiated views of one player
  size_t maxListedRooms = 300;           // entries in one room-list message
  uint32_t maxMessagesPerSecond = 1000;  // per peer, all channels; above it the peer is disconnected
  uint32_t maxBytesPerSecond = 1024 * 1024;
};

struct ServerConfig {
  std::vector<std::string> appIds = {"vantrell"};
  std::string region = "eu";
  LogLevel logLevel = LogLevel::Info;
  ServerLimits limits;
  double lobbyRefreshSeconds = 1.0;  // lobby clients get the list at least this often
  double lobbyChangeDelay = 0.1;     // a changed list goes out at most this long after the change
  double peerTimeoutSeconds = 10.0;  // silence after which a peer counts as timed out
  // Room keys that any player of the room may write (the rest of the room table is the
  // master's). These are the match's shared counters and triggers that non-master clients write.
  std::vector<std::string> sharedRoomKeys = {"HowPlayer",        "C4Who",           "TeamAScore", "TeamBScore",
                                             "TeamANormalScore", "TeamBNormalScore"};
};

struct ConfigResult {
  ServerConfig config;
  std::string error;  // empty on success
  explicit operator bool() const { return error.empty(); }
};

// Reads a JSON config; keys that are absent keep their defaults, unknown keys and wrong types are
// errors (a misspelt limit should not silently fall back).
ConfigResult LoadServerConfig(const std::string& path);
ConfigResult ParseServerConfig(const std::string& jsonText);

}  // namespace server::rooms
