#pragma once
// Every tunable of the room service in one place, with its default. The program reads the same
// keys from a JSON file (LoadServerConfig); docs/rooms.md lists them.
#include <cstddef>
#include <cstdint>
#include <map>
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
  size_t maxListedRooms = 300;           // rooms and removals in one room-list page (at most 1024)
  uint32_t maxMessagesPerSecond = 1000;  // per peer, all channels; above it the peer is disconnected
  uint32_t maxBytesPerSecond = 1024 * 1024;
  // What the server sends and holds for a peer.
  size_t maxQueuedBytesPerPeer = 8 * 1024 * 1024;  // queued and unacknowledged; past it the peer is dropped
  size_t maxQueuedBytesForLists = 256 * 1024;      // a lobby peer with more queued skips room lists until it drains
  // What the server holds queued for all its peers together (split evenly between the hosts).
  // Room lists wait while half of it is taken; past it streams are shed and the peers holding
  // the most are cut off as too slow.
  size_t maxQueuedBytesTotal = 512 * 1024 * 1024;
  size_t maxListedPropertyBytes = 1024;       // listed properties of one room-list entry (the rest is left out)
  size_t maxRoomListBytes = 256 * 1024;       // one room-list page (an update takes as many as it needs)
  size_t maxSnapshotBytes = 2 * 1024 * 1024;  // a room's join snapshot; writes that would pass it are refused
  // ENet: connections from one IP address (also ENet's duplicate-peer limit), and the reassembly
  // buffer one peer may fill with incomplete or unread packets.
  size_t maxPeersPerAddress = 64;
  size_t maxWaitingDataBytes = 256 * 1024;
  // ENet: what all peers together may hold in incomplete or unread packets (split between the
  // hosts); past it the peers holding the most are cut off.
  size_t maxWaitingDataBytesTotal = 64 * 1024 * 1024;
  // What one room's messages may take to all its members in one second (every copy counted);
  // past it, for the rest of that second, its streams are shed and its members' calls, writes and
  // instantiations refused, so that one room's fan-out cannot crowd out the others.
  size_t maxRoomBytesPerSecond = 16 * 1024 * 1024;
  // New rooms from one IP address that may wait at once for their creators on another host (each
  // for 2 × connectTimeoutSeconds); past it a create is refused until one is made or lapses.
  size_t maxReservationsPerAddress = 16;
};

// The log: client text is escaped and cut; refusals, drops and join traffic are counted and
// summarised once an interval; each peer may write a few detailed lines an interval, all peers
// together a few hundred.
struct LogLimits {
  double summarySeconds = 10.0;
  uint32_t linesPerPeer = 10;       // detailed lines one peer may cause per interval
  uint32_t linesPerInterval = 200;  // detailed lines all peers together may cause per interval
  size_t maxClientTextBytes = 64;   // a client string (name, key, reason) in a log line
};

inline constexpr size_t kMaxHosts = 64;

// Who may make a remote call: anyone in the room, the owner of the view it is made on (the master
// for a scene view, which the room owns), or the room's master.
enum class CallRule : uint8_t { Anyone, Owner, Master };
const char* CallRuleName(CallRule rule);

// A token bucket: `perSecond` messages and `bytesPerSecond` bytes flow in, a bucket holds
// `burstSeconds` of them (Budgets). 0 leaves that side unbounded.
struct Budget {
  double perSecond = 0;
  double bytesPerSecond = 0;
};

// What one peer may have the server relay, by kind of message, and per remote call by name. A
// message past its budget is refused (OverBudget) and not relayed; the peer stays. The flood cut
// (limits.maxMessagesPerSecond, limits.maxBytesPerSecond) still disconnects far above these.
struct Budgets {
  double burstSeconds = 2.0;
  Budget properties;                             // SetProperties
  Budget calls;                                  // Rpc, all names together
  Budget streams;                                // Stream records
  Budget views;                                  // Instantiate and Destroy
  std::map<std::string, double> callsPerSecond;  // per call name, on top of `calls`
};

// The room's rights beyond "a non-master writes only its own table and the sharedRoomKeys": the
// rules come from here, so the server knows no game. Empty or 0 turns a rule off.
struct RightsConfig {
  // Player-table keys only the master writes, in any player's table; the owner may still write
  // the whole numbers listed for the key (an empty list: nothing).
  std::map<std::string, std::vector<int32_t>> masterPlayerKeys;
  // Remote call name -> who may make it; calls not listed follow `rpcUnlisted`.
  std::map<std::string, CallRule> rpcRules;
  CallRule rpcUnlisted = CallRule::Anyone;
  // Template name -> live views of it one player may hold (limits.maxViewsPerPlayer holds for all).
  std::map<std::string, size_t> viewsPerTemplate;
  Budgets budgets;
  // A master that has sent no room traffic (writes, calls, streams, views; pings do not count)
  // for this long while another member plays (sent within the last half of it) is replaced by
  // the next member that plays.
  double masterSilenceSeconds = 0;
  // The player-table key holding a member's team (a whole number; 0 or absent: no team). It
  // serves the Team call target and `teamRoomKeys`; empty: no teams.
  std::string teamKey;
  // Room keys that only one team sees: key -> team. Their changes and values reach that team's
  // members, the master and the writer; everyone else never holds them.
  std::map<std::string, int32_t> teamRoomKeys;
};

// The directory several nodes share on Redis (absent: the process's own, in memory). Each node
// registers under the cluster's keys with an expiry it renews; so does each name it holds.
struct DirectoryConfig {
  std::string redisHost;  // empty: no shared directory
  uint16_t redisPort = 6379;
  std::string cluster = "vantrell";  // key prefix: several clusters may share one Redis
  // The address players reach this node at, sent in redirects from other nodes; empty: the
  // listen address (which must then not be 0.0.0.0).
  std::string publicHost;
  // A node's entries live this long without renewal (renewed every expirySeconds / 5): a node
  // killed outright leaves every lobby within it, and four missed renewals in a row are survived.
  double expirySeconds = 5.0;
  double timeoutSeconds = 0.5;  // one Redis command; past it Redis counts as unreachable
  bool Enabled() const { return !redisHost.empty(); }
};

struct ServerConfig {
  std::vector<std::string> appIds = {"vantrell"};
  // ENet hosts, each on its own thread and port (the listen port + k for host k, or free ports
  // when that is 0); rooms are spread over them and the lobby sends a joiner to its room's host.
  // One by default: a single UDP port to open, and one core is plenty below a few hundred rooms.
  size_t hosts = 1;
  std::string region = "eu";
  LogLevel logLevel = LogLevel::Info;
  ServerLimits limits;
  // Lobby lists and counts go out only when they changed: lobbyChangeDelay after the change, and
  // no sooner than lobbyRefreshSeconds after the lobby's previous push.
  double lobbyRefreshSeconds = 0.25;
  double lobbyChangeDelay = 0.1;
  double peerTimeoutSeconds = 10.0;    // silence after which a peer counts as timed out
  double connectTimeoutSeconds = 5.0;  // a peer that has not sent an accepted Connect by then is dropped
  // ENet: once traffic arrives, what else comes within this window is handled and sent in one
  // pass (more messages a packet, fewer walks over the peers, at most this much added latency).
  double batchSeconds = 0.001;
  LogLimits log;
  // Room keys that any player of the room may write (the rest of the room table is the
  // master's). The match's non-masters write only "HowPlayer" (on a team join and a fall death);
  // scores and the bomb carrier are the master's.
  std::vector<std::string> sharedRoomKeys = {"HowPlayer"};
  RightsConfig rights;
  DirectoryConfig directory;
  // host:port of the operators' HTTP endpoint (Prometheus' text format at /metrics); empty: off.
  std::string metrics;
};

// "HOST:PORT" with a port of 0 to 65535; false when it is not that.
bool SplitHostPort(const std::string& text, std::string& host, uint16_t& port);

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
