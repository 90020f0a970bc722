#pragma once
// The room server's state and its operations, shared by the files that hold them by concern:
// RoomServerLog.cpp (log throttling), RoomServerSend.cpp (sending and outgoing budgets),
// RoomServerLobby.cpp (lobbies, lists, the periodic tick), RoomServerChecks.cpp (what a request
// may hold), RoomServerHandlers.cpp (rooms and one handler per client message), PeerLimits (the
// limits of one peer), RoomServerRights.cpp (the room's rights: refusals, budgets, the master's
// silence, team data). Private to the room server: nothing outside those files includes it.
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "protocol/rooms/Codec.hpp"
#include "server/rooms/LobbyList.hpp"
#include "server/rooms/PeerLimits.hpp"
#include "server/rooms/RelayBudgets.hpp"
#include "server/rooms/RoomRights.hpp"
#include "server/rooms/RoomServer.hpp"

namespace server::rooms {

struct RoomServer::Impl {
  struct Room;
  struct Lobby;

  struct Peer {
    PeerId id = 0;
    uint32_t address = 0;  // IPv4, where the transport knows it
    bool hello = false;    // Connect accepted
    std::string appId, gameVersion, appKey;
    std::string nickname;
    Lobby* lobby = nullptr;  // set with hello
    Room* room = nullptr;
    int32_t actor = 0;
    InboundWindow window;
    uint64_t logInterval = 0;  // the log interval logLines counts in
    uint32_t logLines = 0;
    bool slow = false;         // past its outgoing budget; dropped after the current handler
    bool shed = false;         // slow because it held the most when the server's budget was taken
    uint64_t listVersion = 0;  // of its lobby's list, as last sent (0: none yet)
    // A list update being sent a page at a time, and the version it brings the peer to.
    std::shared_ptr<const LobbyList::Pages> pages;
    size_t nextPage = 0;
    uint64_t pagesVersion = 0;
    RelayBudgets budgets;
    double lastRoomTraffic = 0;  // when it last sent a write, call, stream or view in a room (or joined)
    // Rights refusals it was told of in the current log interval, by (request, code).
    uint64_t toldInterval = 0;
    std::set<std::pair<protocol::rooms::ClientOp, protocol::rooms::Refusal>> told;
  };

  struct Member {
    Peer* peer = nullptr;
    std::string nickname;
    protocol::rooms::Table properties;
    int32_t team = 0;  // from its table's team key (RoomRights::TeamOf)
  };

  struct Room {
    uint64_t serial = 0;  // creation order for the room list
    std::string appKey, appId, gameVersion, name;
    Lobby* lobby = nullptr;
    protocol::rooms::RoomOptions options;  // customProperties unused after creation; see properties
    std::set<std::string> listed;
    protocol::rooms::Table properties;
    int32_t nextActor = 1;
    int32_t master = 0;
    std::map<int32_t, Member> members;                 // actor order
    std::vector<protocol::rooms::Instantiated> cache;  // creation order
    size_t snapshotBytes = 0;                          // what a Joined of this room carries, near enough
    double windowStart = 0;                            // of the second its fan-out counts in
    uint64_t windowBytes = 0;                          // sent to its members in that second
  };

  // Peers and rooms of one app id and game version. Its counts go out only when they changed,
  // encoded once for all its lobby peers; its list as each peer's update (LobbyList).
  struct Lobby {
    Lobby(std::string key, ListPaging paging) : appKey(std::move(key)), list(paging) {}
    std::string appKey;
    std::set<PeerId> waiting;         // connected peers outside rooms
    size_t online = 0;                // connected peers of this app key on this host, in rooms or not
    std::map<uint64_t, Room*> rooms;  // this host's, by serial
    bool listChanged = true;          // the list may not show the rooms of every host as they are
    bool countsChanged = true;        // the cached counts are stale
    bool due = false;                 // in the server's list of lobbies to push
    double changedAt = 0;
    double lastPush = -1e18;
    LobbyList list;
    std::vector<uint8_t> countBytes;
  };

  // Refusals and drops are counted by kind for the interval summary.
  struct Tally {
    uint64_t total = 0;
    std::map<std::string, uint64_t> byKind;
    void Add(const std::string& kind);
    std::string Text() const;
  };

  ServerConfig config;
  RoomRights rights{config.rights};
  PeerSink& sink;
  ServerLog log;
  std::shared_ptr<RoomDirectory> directory;
  size_t host;
  PeerLimits peerLimits;
  protocol::rooms::DecodeLimits decodeLimits;
  std::set<std::string> apps;
  std::set<std::string> sharedKeys;
  std::unordered_map<PeerId, Peer> peers;                                      // node-based: Peer addresses stay valid
  std::map<std::pair<std::string, std::string>, std::unique_ptr<Room>> rooms;  // (appKey, name)
  std::map<std::string, std::unique_ptr<Lobby>> lobbies;                       // by appKey
  std::vector<Lobby*> dueLobbies;
  std::set<PeerId> staleLists;                       // lobby peers whose list was skipped
  std::deque<std::pair<double, PeerId>> handshakes;  // connect deadlines, in arrival order
  std::vector<PeerId> slowPeers;
  size_t queueShare = 0;  // this host's share of limits.maxQueuedBytesTotal
  size_t releasing = 0;   // queued for peers marked slow, let go of once they are dropped
  ServerStats stats;
  double now = 0;
  std::vector<uint8_t> sendBuf, broadcastBuf;

  // The log's interval: lines written and what was counted instead.
  uint64_t logInterval = 1;
  double logIntervalStart = 0;
  uint32_t intervalLines = 0;
  uint64_t intervalSuppressed = 0;
  Tally intervalRefused, intervalDropped;
  double nextSilenceCheck = 0;

  Impl(ServerConfig c, PeerSink& s, ServerLog l, std::shared_ptr<RoomDirectory> d, size_t h);

  // ---- log throttling (RoomServerLog.cpp) ----
  std::string Esc(const std::string& s) const;
  void PeerLog(Peer* p, LogLevel level, const std::string& line);
  void Summarise();

  // ---- sending and budgets (RoomServerSend.cpp) ----
  void SendBytes(Peer& p, protocol::rooms::Channel channel, std::span<const uint8_t> bytes);
  void SendTo(Peer& p, const protocol::rooms::ServerMessage& m,
              protocol::rooms::Channel channel = protocol::rooms::Channel::Reliable);
  void Broadcast(Room& room, const protocol::rooms::ServerMessage& m, PeerId except = 0,
                 protocol::rooms::Channel channel = protocol::rooms::Channel::Reliable);
  void Refuse(Peer& p, protocol::rooms::ClientOp request, protocol::rooms::Refusal code, const std::string& reason,
              bool warn = false);
  void Drop(PeerId id, const std::string& kind, const std::string& detail = {}, bool cutOff = false);
  void MarkSlow(Peer& p);
  void DropSlow();
  // The room has sent its members limits.maxRoomBytesPerSecond in the current second.
  bool RoomBusy(Room& r);
  // What is queued for this host's peers, less what slow peers are about to let go of.
  size_t QueuedTotal() const;
  // Cuts off the peers holding the most until `bytes` more fit in the host's share.
  void ShedHeaviest(size_t bytes);

  // ---- the lobby (RoomServerLobby.cpp) ----
  Lobby& LobbyOf(const std::string& appKey);
  void MarkLobby(Lobby& l, bool list);
  void ReleaseLobbyIfUnused(Lobby& l);
  protocol::rooms::RoomInfo ListingOf(const Room& r) const;
  void RoomChanged(Room& r);
  void RefreshList(Lobby& l);
  void SendList(Peer& p);
  bool ListPageFits(const Peer& p) const;
  const std::vector<uint8_t>& CountBytes(Lobby& l);
  void SendLobby(Peer& p);
  void PushLobby(Lobby& l);
  void Tick(double t);

  // ---- checks (RoomServerChecks.cpp) ----
  static std::string AppKey(const std::string& appId, const std::string& version);
  static bool IsSceneView(int32_t viewId);
  static size_t TableBytes(const protocol::rooms::Table& t);
  static size_t ListBytes(const protocol::rooms::ValueList& l);
  static size_t MemberBytes(const std::string& nickname, const protocol::rooms::Table& t);
  static size_t ViewBytes(const protocol::rooms::Instantiated& v);
  bool ValueOk(const protocol::rooms::Value& v) const;
  bool ListOk(const protocol::rooms::ValueList& l) const;
  bool TableOk(const protocol::rooms::Table& t) const;
  bool NameOk(const std::string& s, bool mayBeEmpty = false) const;
  int32_t Capacity(const Room& r) const;
  size_t SnapshotBudget(const Room& r) const;
  bool SnapshotFits(const Room& r, size_t removed, size_t added) const;
  static Member* FindMember(Room& r, int32_t actor);
  static protocol::rooms::Instantiated* FindView(Room& r, int32_t viewId);

  // ---- rooms and handlers (RoomServerHandlers.cpp) ----
  void LeaveRoom(Peer& p, bool timedOut);
  void Forget(Peer& p, bool timedOut);
  void Handle(Peer& p, protocol::rooms::Connect& m);
  void Handle(Peer& p, protocol::rooms::SetNickname& m);
  void Handle(Peer& p, protocol::rooms::JoinOrCreate& m);
  void Handle(Peer& p, protocol::rooms::Leave&);
  void Handle(Peer& p, protocol::rooms::SetProperties& m);
  void Handle(Peer& p, protocol::rooms::SetMaster& m);
  void Handle(Peer& p, protocol::rooms::Instantiate& m);
  void Handle(Peer& p, protocol::rooms::Destroy& m);
  void Handle(Peer& p, protocol::rooms::RpcCall& m);
  void Handle(Peer& p, protocol::rooms::StreamUpdate& m);
  void Handle(Peer& p, protocol::rooms::Ping& m, protocol::rooms::Channel channel);
  void Receive(PeerId id, protocol::rooms::Channel channel, std::span<const uint8_t> bytes);

  // ---- the room's rights (RoomServerRights.cpp) ----
  void RefuseRight(Peer& p, protocol::rooms::ClientOp request, protocol::rooms::Refusal code, const std::string& reason,
                   uint64_t& counter);
  bool AdmitRelay(Peer& p, const protocol::rooms::ClientMessage& message, size_t bytes);
  bool MayCall(Peer& p, Room& r, const protocol::rooms::RpcCall& m, const protocol::rooms::Instantiated* view);
  bool UnderViewCap(Peer& p, Room& r, const std::string& templateName);
  void SyncTeamKeys(Room& r, int32_t actor, int32_t teamBefore, bool allBefore);
  void SwitchMaster(Room& r, int32_t to, int32_t previous);
  void BroadcastRoomChange(Room& r, int32_t writer, protocol::rooms::Table changes);
  void BroadcastCall(Room& r, Peer& sender, protocol::rooms::RpcTarget target, protocol::rooms::RpcRelayed relayed);
  void ReplaceSilentMasters();
};

}  // namespace server::rooms
