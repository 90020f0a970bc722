#include "server/rooms/RoomServer.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

#include "protocol/rooms/Codec.hpp"

namespace server::rooms {

using namespace protocol::rooms;

namespace {

struct Room;

struct Peer {
  PeerId id = 0;
  bool hello = false;  // Connect accepted
  std::string appId, gameVersion, appKey;
  std::string nickname;
  Room* room = nullptr;
  int32_t actor = 0;
  double windowStart = 0;
  uint32_t windowMessages = 0;
  uint64_t windowBytes = 0;
};

struct Member {
  PeerId peer = 0;
  std::string nickname;
  Table properties;
};

struct Room {
  uint64_t serial = 0;  // creation order for the room list
  std::string appKey, appId, gameVersion, name;
  RoomOptions options;  // customProperties unused after creation; see properties
  Table properties;
  int32_t nextActor = 1;
  int32_t master = 0;
  std::map<int32_t, Member> members;  // actor order
  std::vector<Instantiated> cache;    // creation order
};

struct Lobby {
  bool dirty = false;
  double dirtySince = 0;
  double lastPush = -1e18;
};

std::string AppKey(const std::string& appId, const std::string& version) { return appId + '\n' + version; }

bool IsSceneView(int32_t viewId) { return viewId > 0 && viewId < kViewsPerOwner; }

}  // namespace

struct RoomServer::Impl {
  ServerConfig config;
  PeerSink& sink;
  ServerLog log;
  DecodeLimits decodeLimits;
  std::set<std::string> apps;
  std::set<std::string> sharedKeys;
  std::unordered_map<PeerId, Peer> peers;
  std::map<std::pair<std::string, std::string>, std::unique_ptr<Room>> rooms;  // (appKey, name)
  std::map<std::string, Lobby> lobbies;                                        // by appKey
  uint64_t nextSerial = 1;
  ServerStats stats;
  double now = 0;

  Impl(ServerConfig c, PeerSink& s, ServerLog l) : config(std::move(c)), sink(s), log(std::move(l)) {
    const auto& lim = config.limits;
    decodeLimits.maxMessageBytes = lim.maxMessageBytes;
    decodeLimits.maxStringBytes = std::max({lim.maxStringBytes, lim.maxNameBytes, lim.maxKeyBytes});
    decodeLimits.maxTableEntries = lim.maxPropertiesPerTable;
    decodeLimits.maxListEntries = std::max(lim.maxListEntries, lim.maxPropertiesPerTable);
    decodeLimits.maxRoomListEntries = lim.maxListEntries;
    apps.insert(config.appIds.begin(), config.appIds.end());
    sharedKeys.insert(config.sharedRoomKeys.begin(), config.sharedRoomKeys.end());
  }

  // ---- sending ----------------------------------------------------------------------------

  void SendBytes(PeerId peer, Channel channel, const std::vector<uint8_t>& bytes) {
    ++stats.messagesOut;
    stats.bytesOut += bytes.size();
    sink.Send(peer, channel, bytes);
  }
  void SendTo(const Peer& p, const ServerMessage& m, Channel channel = Channel::Reliable) {
    SendBytes(p.id, channel, Encode(m));
  }
  void Broadcast(const Room& room, const ServerMessage& m, PeerId except = 0, Channel channel = Channel::Reliable) {
    auto bytes = Encode(m);
    for (const auto& [actor, member] : room.members)
      if (member.peer != except) SendBytes(member.peer, channel, bytes);
  }
  void Refuse(const Peer& p, ClientOp request, Refusal code, const std::string& reason, bool warn = false) {
    std::string line = fmt::format("refused {} from peer {} (actor {}{}{}): {}", OpName(request), p.id, p.actor,
                                   p.room ? " in room " : "", p.room ? p.room->name : "", reason);
    if (warn)
      log.Warn(line);
    else
      log.Info(line);
    SendTo(p, Refused{request, code, reason});
  }

  // Disconnects a peer for what it sent; everyone else carries on.
  void Drop(PeerId id, const std::string& reason) {
    auto it = peers.find(id);
    if (it == peers.end()) return;
    log.Warn(fmt::format("peer {} disconnected: {}", id, reason));
    ++stats.peersDropped;
    SendTo(it->second, Disconnected{reason});
    Forget(it->second, false);
    peers.erase(id);
    sink.Drop(id, reason);
  }

  // ---- lobby ------------------------------------------------------------------------------

  void MarkLobby(const std::string& appKey) {
    Lobby& l = lobbies[appKey];
    if (!l.dirty) {
      l.dirty = true;
      l.dirtySince = now;
    }
  }

  void BuildLobby(const std::string& appKey, RoomList& list, LobbyStats& counts) const {
    std::vector<const Room*> appRooms;
    for (auto it = rooms.lower_bound({appKey, std::string()}); it != rooms.end() && it->first.first == appKey; ++it)
      appRooms.push_back(it->second.get());
    std::sort(appRooms.begin(), appRooms.end(), [](const Room* a, const Room* b) { return a->serial < b->serial; });
    counts.rooms = int32_t(appRooms.size());
    counts.playersOnline = 0;
    for (const auto& [id, p] : peers)
      if (p.hello && p.appKey == appKey) ++counts.playersOnline;
    for (const Room* r : appRooms) {
      if (!r->options.visible) continue;
      if (list.rooms.size() >= config.limits.maxListedRooms) break;
      RoomInfo info;
      info.name = r->name;
      info.playerCount = int32_t(r->members.size());
      info.maxPlayers = r->options.maxPlayers;
      info.open = r->options.open;
      info.visible = r->options.visible;
      for (const auto& key : r->options.lobbyProperties) {
        auto v = r->properties.find(key);
        if (v != r->properties.end()) info.properties.emplace(key, v->second);
      }
      list.rooms.push_back(std::move(info));
    }
  }

  // Returns the counts it sent, so that the caller can tell an unused lobby.
  LobbyStats PushLobby(const std::string& appKey, const Peer* only) {
    RoomList list;
    LobbyStats counts;
    BuildLobby(appKey, list, counts);
    auto listBytes = Encode(ServerMessage(std::move(list)));
    auto countBytes = Encode(ServerMessage(counts));
    for (const auto& [id, p] : peers) {
      if (!p.hello || p.room || p.appKey != appKey) continue;
      if (only && only->id != id) continue;
      SendBytes(id, Channel::Reliable, countBytes);
      SendBytes(id, Channel::Reliable, listBytes);
    }
    return counts;
  }

  void Tick(double t) {
    now = std::max(now, t);
    for (auto it = lobbies.begin(); it != lobbies.end();) {
      Lobby& lobby = it->second;
      bool changed = lobby.dirty && now - lobby.dirtySince >= config.lobbyChangeDelay;
      if (changed || now - lobby.lastPush >= config.lobbyRefreshSeconds) {
        LobbyStats counts = PushLobby(it->first, nullptr);
        lobby.dirty = false;
        lobby.lastPush = now;
        // Game versions are the clients' choice: a lobby nobody uses any more goes, or
        // reconnecting with ever new versions would grow this map and every tick's work.
        if (counts.playersOnline == 0 && counts.rooms == 0) {
          it = lobbies.erase(it);
          continue;
        }
      }
      ++it;
    }
  }

  // ---- checks -----------------------------------------------------------------------------

  bool ValueOk(const Value& v) const {
    if (auto s = std::get_if<std::string>(&v)) return s->size() <= config.limits.maxStringBytes;
    if (auto a = std::get_if<IntArray>(&v)) return a->size() <= config.limits.maxListEntries;
    return true;
  }
  bool ListOk(const ValueList& l) const {
    return l.size() <= config.limits.maxListEntries &&
           std::all_of(l.begin(), l.end(), [&](const Value& v) { return ValueOk(v); });
  }
  bool TableOk(const Table& t) const {
    if (t.size() > config.limits.maxPropertiesPerTable) return false;
    for (const auto& [k, v] : t)
      if (k.empty() || k.size() > config.limits.maxKeyBytes || !ValueOk(v)) return false;
    return true;
  }
  bool NameOk(const std::string& s, bool mayBeEmpty = false) const {
    return (mayBeEmpty || !s.empty()) && s.size() <= config.limits.maxNameBytes;
  }
  int32_t Capacity(const Room& r) const {
    int32_t cap = config.limits.maxPlayersPerRoom;
    return r.options.maxPlayers > 0 ? std::min(r.options.maxPlayers, cap) : cap;
  }
  Member* FindMember(Room& r, int32_t actor) {
    auto it = r.members.find(actor);
    return it == r.members.end() ? nullptr : &it->second;
  }
  Instantiated* FindView(Room& r, int32_t viewId) {
    for (auto& v : r.cache)
      if (v.viewId == viewId) return &v;
    return nullptr;
  }

  // ---- rooms ------------------------------------------------------------------------------

  // Takes the peer out of its room: its views (when the room asks), the leave report, the
  // master hand-over, and the room itself when it empties.
  void LeaveRoom(Peer& p, bool timedOut) {
    Room& r = *p.room;
    const int32_t actor = p.actor;
    p.room = nullptr;
    p.actor = 0;
    r.members.erase(actor);
    MarkLobby(r.appKey);
    log.Info(
        fmt::format("actor {} ({}) left room \"{}\"{}", actor, p.nickname, r.name, timedOut ? " (timed out)" : ""));
    if (r.members.empty()) {
      log.Info(fmt::format("room \"{}\" closed", r.name));
      rooms.erase({r.appKey, r.name});
      return;
    }
    if (r.options.cleanupCacheOnLeave) {
      std::vector<int32_t> gone;
      for (const auto& v : r.cache)
        if (v.owner == actor) gone.push_back(v.viewId);
      std::erase_if(r.cache, [&](const Instantiated& v) { return v.owner == actor; });
      for (int32_t id : gone) Broadcast(r, Destroyed{id, 0});
    }
    Broadcast(r, PlayerLeft{actor, timedOut});
    if (r.master == actor) {
      r.master = r.members.begin()->first;
      Broadcast(r, MasterSwitched{r.master, actor});
    }
  }

  void Forget(Peer& p, bool timedOut) {
    if (p.room) LeaveRoom(p, timedOut);
    if (p.hello) MarkLobby(p.appKey);
  }

  // ---- handlers ---------------------------------------------------------------------------

  void Handle(Peer& p, const Connect& m) {
    if (p.hello) return Drop(p.id, "Connect sent twice");
    auto fail = [&](ConnectFailure code, const std::string& reason) {
      log.Info(fmt::format("peer {} connect failed: {}", p.id, reason));
      SendTo(p, ConnectFailed{code, reason});
      PeerId id = p.id;
      peers.erase(id);
      sink.Drop(id, reason);
    };
    if (m.protocolVersion != kProtocolVersion)
      return fail(ConnectFailure::ProtocolMismatch,
                  fmt::format("protocol {} is not the server's {}", m.protocolVersion, kProtocolVersion));
    if (!NameOk(m.appId) || !NameOk(m.gameVersion) || !NameOk(m.nickname, true))
      return fail(ConnectFailure::BadRequest, "bad app id, game version or nickname");
    if (!apps.count(m.appId)) return fail(ConnectFailure::UnknownApp, "unknown app id");
    size_t online = std::count_if(peers.begin(), peers.end(), [](const auto& e) { return e.second.hello; });
    if (online >= config.limits.maxPeers) return fail(ConnectFailure::ServerFull, "server full");
    p.hello = true;
    p.appId = m.appId;
    p.gameVersion = m.gameVersion;
    p.appKey = AppKey(m.appId, m.gameVersion);
    p.nickname = m.nickname;
    log.Debug(fmt::format("peer {} connected as \"{}\" (version \"{}\")", p.id, m.nickname, m.gameVersion));
    SendTo(p, Connected{now, config.region});
    MarkLobby(p.appKey);
    PushLobby(p.appKey, &p);
  }

  void Handle(Peer& p, const SetNickname& m) {
    if (!NameOk(m.nickname, true)) return Refuse(p, ClientOp::SetNickname, Refusal::LimitExceeded, "nickname too long");
    p.nickname = m.nickname;
  }

  void Handle(Peer& p, const JoinOrCreate& m) {
    auto fail = [&](JoinFailure code, bool creating, const std::string& reason) {
      log.Info(fmt::format("peer {} could not join \"{}\": {}", p.id, m.roomName, reason));
      SendTo(p, JoinFailed{code, creating, reason});
    };
    if (p.room) return fail(JoinFailure::AlreadyInRoom, false, "already in a room");
    const RoomOptions& o = m.options;
    if (!NameOk(m.roomName)) return fail(JoinFailure::InvalidOptions, m.create, "bad room name");
    auto key = std::make_pair(p.appKey, m.roomName);
    auto it = rooms.find(key);
    Room* room = nullptr;
    bool created = false;
    if (it != rooms.end()) {
      room = it->second.get();
      if (!room->options.open) return fail(JoinFailure::Closed, false, "room is closed");
      if (int32_t(room->members.size()) >= Capacity(*room)) return fail(JoinFailure::Full, false, "room is full");
    } else {
      if (!m.create) return fail(JoinFailure::NotFound, false, "no such room");
      bool lobbyKeysOk = o.lobbyProperties.size() <= config.limits.maxPropertiesPerTable &&
                         std::all_of(o.lobbyProperties.begin(), o.lobbyProperties.end(), [&](const std::string& k) {
                           return !k.empty() && k.size() <= config.limits.maxKeyBytes;
                         });
      if (o.maxPlayers < 0 || o.maxPlayers > 255 || !TableOk(o.customProperties) || !lobbyKeysOk)
        return fail(JoinFailure::InvalidOptions, true, "bad room options");
      if (rooms.size() >= config.limits.maxRooms)
        return fail(JoinFailure::ServerFull, true, "server has no room for more rooms");
      auto r = std::make_unique<Room>();
      r->serial = nextSerial++;
      r->appKey = p.appKey;
      r->appId = p.appId;
      r->gameVersion = p.gameVersion;
      r->name = m.roomName;
      r->options = o;
      r->options.customProperties.clear();
      for (const auto& [k, v] : o.customProperties)
        if (!std::holds_alternative<Null>(v)) r->properties.emplace(k, v);
      room = r.get();
      rooms.emplace(key, std::move(r));
      created = true;
      log.Info(fmt::format("room \"{}\" created by peer {}", m.roomName, p.id));
    }
    const int32_t actor = room->nextActor++;
    room->members[actor] = Member{p.id, p.nickname, {}};
    if (room->master == 0) room->master = actor;
    p.room = room;
    p.actor = actor;
    MarkLobby(room->appKey);

    Joined j;
    j.roomName = room->name;
    j.created = created;
    j.localActor = actor;
    j.masterActor = room->master;
    j.maxPlayers = room->options.maxPlayers;
    j.open = room->options.open;
    j.visible = room->options.visible;
    j.cleanupCacheOnLeave = room->options.cleanupCacheOnLeave;
    j.lobbyProperties = room->options.lobbyProperties;
    j.properties = room->properties;
    for (const auto& [a, mem] : room->members) j.players.push_back(PlayerInfo{a, mem.nickname, mem.properties});
    j.instantiations = room->cache;
    j.serverTime = now;
    SendTo(p, std::move(j));
    Broadcast(*room, PlayerJoined{PlayerInfo{actor, p.nickname, {}}}, p.id);
    log.Info(fmt::format("actor {} ({}) joined room \"{}\"", actor, p.nickname, room->name));
  }

  void Handle(Peer& p, const Leave&) {
    if (!p.room) return Refuse(p, ClientOp::Leave, Refusal::NotInRoom, "not in a room");
    LeaveRoom(p, false);
    SendTo(p, Left{});
    PushLobby(p.appKey, &p);
  }

  void Handle(Peer& p, const SetProperties& m) {
    if (!p.room) return Refuse(p, ClientOp::SetProperties, Refusal::NotInRoom, "not in a room");
    Room& r = *p.room;
    const bool isMaster = p.actor == r.master;
    Table* table = nullptr;
    if (m.actor == kRoomActor) {
      bool shared = std::all_of(m.changes.begin(), m.changes.end(),
                                [&](const auto& kv) { return sharedKeys.count(kv.first) > 0; });
      if (!isMaster && !shared)
        return Refuse(p, ClientOp::SetProperties, Refusal::WriteDenied,
                      "only the master may write these room properties", true);
      table = &r.properties;
    } else {
      Member* target = FindMember(r, m.actor);
      if (!target)
        return Refuse(p, ClientOp::SetProperties, Refusal::NoSuchPlayer,
                      fmt::format("no player {} in the room", m.actor));
      if (!isMaster && m.actor != p.actor)
        return Refuse(p, ClientOp::SetProperties, Refusal::WriteDenied,
                      fmt::format("player {} may not write the table of player {}", p.actor, m.actor), true);
      table = &target->properties;
    }
    if (!TableOk(m.changes) || !TableOk(m.expected))
      return Refuse(p, ClientOp::SetProperties, Refusal::LimitExceeded, "key or value too large");
    for (const auto& [k, want] : m.expected) {
      auto have = table->find(k);
      bool match =
          std::holds_alternative<Null>(want) ? have == table->end() : have != table->end() && have->second == want;
      if (!match)
        return Refuse(p, ClientOp::SetProperties, Refusal::ExpectationFailed,
                      fmt::format("\"{}\" does not hold the expected value", k));
    }
    if (m.changes.empty()) return;
    Table next = *table;
    for (const auto& [k, v] : m.changes) {
      if (std::holds_alternative<Null>(v))
        next.erase(k);
      else
        next[k] = v;
    }
    if (next.size() > config.limits.maxPropertiesPerTable)
      return Refuse(p, ClientOp::SetProperties, Refusal::LimitExceeded,
                    fmt::format("more than {} properties", config.limits.maxPropertiesPerTable));
    *table = std::move(next);
    Broadcast(r, PropertiesChanged{m.actor, p.actor, m.changes});
    if (m.actor == kRoomActor) MarkLobby(r.appKey);
  }

  void Handle(Peer& p, const SetMaster& m) {
    if (!p.room) return Refuse(p, ClientOp::SetMaster, Refusal::NotInRoom, "not in a room");
    Room& r = *p.room;
    if (p.actor != r.master)
      return Refuse(p, ClientOp::SetMaster, Refusal::NotMaster, "only the master may hand the role on", true);
    if (!FindMember(r, m.actor))
      return Refuse(p, ClientOp::SetMaster, Refusal::NoSuchPlayer, fmt::format("no player {} in the room", m.actor));
    if (m.actor == r.master) return;
    const int32_t previous = r.master;
    r.master = m.actor;
    Broadcast(r, MasterSwitched{r.master, previous});
  }

  void Handle(Peer& p, const Instantiate& m) {
    if (!p.room) return Refuse(p, ClientOp::Instantiate, Refusal::NotInRoom, "not in a room");
    Room& r = *p.room;
    if (m.viewId / kViewsPerOwner != p.actor || m.viewId % kViewsPerOwner == 0 || m.viewId <= 0)
      return Refuse(p, ClientOp::Instantiate, Refusal::BadView,
                    fmt::format("view {} is not a view number of player {}", m.viewId, p.actor), true);
    if (FindView(r, m.viewId))
      return Refuse(p, ClientOp::Instantiate, Refusal::BadView, fmt::format("view {} exists", m.viewId));
    size_t live =
        std::count_if(r.cache.begin(), r.cache.end(), [&](const Instantiated& v) { return v.owner == p.actor; });
    // A room that keeps leavers' objects would otherwise grow by a player's worth of views with
    // every rejoin (actor numbers are never reused), so the room as a whole is bounded too.
    const size_t roomViews = config.limits.maxViewsPerPlayer * size_t(std::max(1, config.limits.maxPlayersPerRoom));
    if (live >= config.limits.maxViewsPerPlayer || r.cache.size() >= roomViews || !NameOk(m.templateName) ||
        !ListOk(m.data))
      return Refuse(p, ClientOp::Instantiate, Refusal::LimitExceeded, "too many views, or name or data too large");
    Instantiated ev{m.viewId, p.actor, m.templateName, m.position, m.rotation, m.data, now};
    r.cache.push_back(ev);
    Broadcast(r, std::move(ev), p.id);
  }

  void Handle(Peer& p, const Destroy& m) {
    if (!p.room) return Refuse(p, ClientOp::Destroy, Refusal::NotInRoom, "not in a room");
    Room& r = *p.room;
    Instantiated* v = FindView(r, m.viewId);
    if (!v) return Refuse(p, ClientOp::Destroy, Refusal::BadView, fmt::format("no view {}", m.viewId));
    if (v->owner != p.actor && p.actor != r.master)
      return Refuse(p, ClientOp::Destroy, Refusal::NotMaster,
                    fmt::format("view {} belongs to player {}", m.viewId, v->owner), true);
    std::erase_if(r.cache, [&](const Instantiated& x) { return x.viewId == m.viewId; });
    Broadcast(r, Destroyed{m.viewId, p.actor}, p.id);
  }

  void Handle(Peer& p, const RpcCall& m) {
    if (!p.room) return Refuse(p, ClientOp::Rpc, Refusal::NotInRoom, "not in a room");
    Room& r = *p.room;
    if (!NameOk(m.method) || !ListOk(m.params))
      return Refuse(p, ClientOp::Rpc, Refusal::LimitExceeded, "method name or parameters too large");
    // A call for a view that has just gone is dropped quietly: the race is normal.
    if (!IsSceneView(m.viewId) && !FindView(r, m.viewId)) {
      log.Debug(fmt::format("dropped {} for missing view {}", m.method, m.viewId));
      return;
    }
    Broadcast(r, RpcRelayed{p.actor, m.viewId, m.method, m.params, now}, p.id);
  }

  void Handle(Peer& p, const StreamUpdate& m) {
    if (!p.room || !ListOk(m.values)) return;
    Room& r = *p.room;
    bool controls = IsSceneView(m.viewId) ? p.actor == r.master : [&] {
      Instantiated* v = FindView(r, m.viewId);
      return v && v->owner == p.actor;
    }();
    // Streams race with master switches and destroys; a stale one is dropped, not refused.
    if (!controls) return;
    Broadcast(r, StreamRelayed{p.actor, m.viewId, m.sequence, m.sendTime, m.values}, p.id, Channel::Unreliable);
  }

  void Handle(Peer& p, const Ping& m, Channel channel) { SendTo(p, Pong{m.clientTime, now}, channel); }

  void Receive(PeerId id, Channel channel, std::span<const uint8_t> bytes) {
    auto it = peers.find(id);
    if (it == peers.end()) return;
    Peer& p = it->second;
    ++stats.messagesIn;
    stats.bytesIn += bytes.size();
    if (now - p.windowStart >= 1.0) {
      p.windowStart = now;
      p.windowMessages = 0;
      p.windowBytes = 0;
    }
    ++p.windowMessages;
    p.windowBytes += bytes.size();
    if (p.windowMessages > config.limits.maxMessagesPerSecond)
      return Drop(id, fmt::format("flood: more than {} messages in one second", config.limits.maxMessagesPerSecond));
    if (p.windowBytes > config.limits.maxBytesPerSecond)
      return Drop(id, fmt::format("flood: more than {} bytes in one second", config.limits.maxBytesPerSecond));
    if (bytes.size() > config.limits.maxMessageBytes)
      return Drop(id,
                  fmt::format("oversized message of {} bytes (limit {})", bytes.size(), config.limits.maxMessageBytes));
    auto decoded = DecodeClientMessage(bytes, decodeLimits);
    if (!decoded) return Drop(id, "malformed message: " + decoded.error);
    const ClientMessage& message = *decoded.message;
    if (!p.hello && !std::holds_alternative<Connect>(message) && !std::holds_alternative<Ping>(message))
      return Drop(id, "operation before Connect");
    std::visit(
        [&](const auto& m) {
          using M = std::decay_t<decltype(m)>;
          if constexpr (std::is_same_v<M, Ping>)
            Handle(p, m, channel);
          else
            Handle(p, m);
        },
        message);
  }
};

RoomServer::RoomServer(ServerConfig config, PeerSink& sink, ServerLog log)
    : impl_(std::make_unique<Impl>(std::move(config), sink, std::move(log))) {}

RoomServer::~RoomServer() = default;

void RoomServer::PeerConnected(PeerId peer, double now) {
  impl_->now = std::max(impl_->now, now);
  if (peer == 0 || impl_->peers.count(peer)) return;
  Peer p;
  p.id = peer;
  p.windowStart = impl_->now;
  impl_->peers.emplace(peer, std::move(p));
}

void RoomServer::PeerDisconnected(PeerId peer, DisconnectCause cause, double now) {
  impl_->now = std::max(impl_->now, now);
  auto it = impl_->peers.find(peer);
  if (it == impl_->peers.end()) return;
  impl_->Forget(it->second, cause == DisconnectCause::TimedOut);
  if (cause == DisconnectCause::TimedOut) impl_->log.Info(fmt::format("peer {} timed out", peer));
  impl_->peers.erase(it);
}

void RoomServer::Receive(PeerId peer, Channel channel, std::span<const uint8_t> bytes, double now) {
  impl_->now = std::max(impl_->now, now);
  impl_->Receive(peer, channel, bytes);
}

void RoomServer::Tick(double now) { impl_->Tick(now); }

void RoomServer::DisconnectAll(const std::string& reason) {
  std::vector<PeerId> ids;
  for (const auto& [id, p] : impl_->peers) ids.push_back(id);
  std::sort(ids.begin(), ids.end());
  for (PeerId id : ids) {
    auto it = impl_->peers.find(id);
    if (it == impl_->peers.end()) continue;
    impl_->SendTo(it->second, Disconnected{reason});
    impl_->Forget(it->second, false);
    impl_->peers.erase(it);
    impl_->sink.Drop(id, reason);
  }
}

ServerStats RoomServer::Stats() const {
  ServerStats s = impl_->stats;
  s.peers = impl_->peers.size();
  s.rooms = impl_->rooms.size();
  s.lobbies = impl_->lobbies.size();
  return s;
}

std::vector<RoomSnapshot> RoomServer::Rooms() const {
  std::vector<const Room*> list;
  for (const auto& [key, r] : impl_->rooms) list.push_back(r.get());
  std::sort(list.begin(), list.end(), [](const Room* a, const Room* b) { return a->serial < b->serial; });
  std::vector<RoomSnapshot> out;
  for (const Room* r : list) {
    RoomSnapshot s{r->appId, r->gameVersion, r->name, r->master, {}, r->properties, r->cache.size()};
    for (const auto& [a, m] : r->members) s.players.push_back(PlayerInfo{a, m.nickname, m.properties});
    out.push_back(std::move(s));
  }
  return out;
}

const ServerConfig& RoomServer::config() const { return impl_->config; }
const ServerLog& RoomServer::Log() const { return impl_->log; }

}  // namespace server::rooms
