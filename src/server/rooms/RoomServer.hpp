#pragma once
// The room-service core: apps and versions, the lobby, rooms, players, master, property tables,
// views, remote calls, streams, the clock, limits. It knows no transport and no engine: a
// transport feeds it connections and packets with the current server time and carries out
// what it sends through a PeerSink. Single-threaded: a service of several hosts runs one per host,
// each on its own thread, and they share a RoomDirectory (rooms of every host, online counts).
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "protocol/rooms/Link.hpp"
#include "protocol/rooms/Messages.hpp"
#include "server/rooms/PeerSink.hpp"
#include "server/rooms/RoomDirectory.hpp"
#include "server/rooms/ServerConfig.hpp"
#include "server/rooms/ServerLog.hpp"

namespace server::rooms {

enum class DisconnectCause : uint8_t { Closed, TimedOut };

struct ServerStats {
  size_t peers = 0;
  size_t rooms = 0;    // on this host
  size_t lobbies = 0;  // app id and game version pairs with peers or rooms
  uint64_t messagesIn = 0;
  uint64_t messagesOut = 0;
  uint64_t bytesIn = 0;
  uint64_t bytesOut = 0;
  uint64_t peersDropped = 0;      // disconnected by the server (bad input, floods, too slow, no Connect)
  uint64_t refused = 0;           // requests answered with Refused
  uint64_t connectTimeouts = 0;   // peers that did not send Connect in time
  uint64_t slowPeersDropped = 0;  // peers past their outgoing budget
  uint64_t listsSkipped = 0;      // room lists held back from lobby peers with full queues
  uint64_t streamsDropped = 0;    // stream records with numbers that are not finite
  uint64_t messagesShed = 0;      // unreliable messages not sent: the server's queue budget was taken
  uint64_t logLinesSuppressed = 0;
  uint64_t redirects = 0;  // joins sent to the room's host
  // The room's rights (RightsConfig): refusals by rule, and silent masters replaced.
  uint64_t callsDenied = 0;      // remote calls the sender may not make (rpcRules)
  uint64_t keysDenied = 0;       // master's player keys written by a non-master (masterPlayerKeys)
  uint64_t viewsCapped = 0;      // instantiations past a template's cap (viewsPerTemplate)
  uint64_t overBudget = 0;       // messages past the sender's budgets (budgets)
  uint64_t masterHandovers = 0;  // masters replaced after masterSilenceSeconds
  // Refusals by reason since the start: Refused codes by name, "Connect" for failed Connects,
  // "Join" + the JoinFailed code for joins.
  std::map<std::string, uint64_t> refusals;
};

// Read-only view of one room, for tests and status output.
struct RoomSnapshot {
  std::string appId;
  std::string gameVersion;
  std::string name;
  int32_t master = 0;
  std::vector<protocol::rooms::PlayerInfo> players;  // actor order
  protocol::rooms::Table properties;
  size_t cachedInstantiations = 0;
};

class RoomServer {
 public:
  // Without a directory the server is the only host (a directory of its own).
  RoomServer(ServerConfig config, PeerSink& sink, ServerLog log = ServerLog(),
             std::shared_ptr<RoomDirectory> directory = {}, size_t host = 0);
  ~RoomServer();
  RoomServer(const RoomServer&) = delete;
  RoomServer& operator=(const RoomServer&) = delete;

  // `now` is the server clock: seconds since the server started, never decreasing.
  // `address`: the peer's IPv4 address, where the transport has one (new rooms are counted by it).
  void PeerConnected(PeerId peer, double now, uint32_t address = 0);
  void PeerDisconnected(PeerId peer, DisconnectCause cause, double now);  // unknown peers are ignored
  void Receive(PeerId peer, protocol::rooms::Channel channel, std::span<const uint8_t> bytes, double now);
  // Tells every peer why and drops it (shutdown).
  void DisconnectAll(const std::string& reason);
  // Periodic work: connect deadlines, changed lobby lists, the log summary. Call often (every
  // service loop or simulated tick); its cost follows what changed.
  void Tick(double now);

  ServerStats Stats() const;
  std::vector<RoomSnapshot> Rooms() const;
  const ServerConfig& config() const;
  const ServerLog& Log() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace server::rooms
