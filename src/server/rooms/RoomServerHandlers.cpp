// Rooms and the handlers: leaving and forgetting a peer, one Handle per client message, and
// Receive, which checks, decodes and dispatches a packet.
#include <fmt/format.h>

#include <algorithm>

#include "protocol/rooms/Codec.hpp"
#include "server/rooms/RoomServerImpl.hpp"

namespace server::rooms {

using namespace protocol::rooms;

namespace {

// Looks the code up in the protocol's own table. The name becomes part of a statistics key ("Join"
// plus the name), so codes missing from the table are counted together under "Other".
const char* JoinFailureName(JoinFailure code) {
  for (const auto& e : kJoinFailureValues)
    if (e.value == code) return e.name;
  return "Other";
}

}  // namespace

// Takes the peer out of its room: its views (when the room asks), the leave report, the
// master hand-over, and the room itself when it empties.
void RoomServer::Impl::LeaveRoom(Peer& p, bool timedOut) {
  // Room and actor are copied out first because the peer's own fields are cleared at once; the
  // rest of the method must use `r` and `actor`.
  Room& r = *p.room;
  const int32_t actor = p.actor;
  p.room = nullptr;
  p.actor = 0;
  // Takes back what joining and later writes added. It uses the member's nickname, not the peer's,
  // which SetNickname may have changed since the join. The min stops the unsigned count from
  // wrapping below zero.
  if (Member* m = FindMember(r, actor))
    r.snapshotBytes -= std::min(r.snapshotBytes, MemberBytes(m->nickname, m->properties));
  r.members.erase(actor);
  PeerLog(&p, LogLevel::Info,
          fmt::format("actor {} ({}) left room \"{}\"{}", actor, Esc(p.nickname), Esc(r.name),
                      timedOut ? " (timed out)" : ""));
  PeerLog(&p, LogLevel::Debug, fmt::format("peer {} busiest second: {}", p.id, p.budgets.PeaksText()));
  // The last one out closes the room. Erasing from `rooms` destroys `r`, so the lobby and the
  // directory are dealt with before it, and nothing may touch `r` afterwards.
  if (r.members.empty()) {
    PeerLog(&p, LogLevel::Info, fmt::format("room \"{}\" closed", Esc(r.name)));
    Lobby& l = *r.lobby;
    MarkLobby(l, true);
    directory->Closed(r.appKey, r.name, host);
    l.rooms.erase(r.serial);
    rooms.erase({r.appKey, r.name});
    ReleaseLobbyIfUnused(l);
    return;
  }
  RoomChanged(r);
  if (r.options.cleanupCacheOnLeave) {
    // The view numbers are kept aside so the cache and its byte count are already up to date when
    // the Destroyed messages go out.
    std::vector<int32_t> gone;
    for (const auto& v : r.cache)
      if (v.owner == actor) {
        gone.push_back(v.viewId);
        r.snapshotBytes -= std::min(r.snapshotBytes, ViewBytes(v));
      }
    std::erase_if(r.cache, [&](const Instantiated& v) { return v.owner == actor; });
    // Actor 0 marks a removal by the server; a Destroy request reports the player who asked.
    for (int32_t id : gone) Broadcast(r, Destroyed{id, 0});
  }
  Broadcast(r, PlayerLeft{actor, timedOut});
  // The remaining members are told of the leave first, then of the new master: the lowest actor
  // number left. If 2 leaves a room of 2, 5 and 7, the role goes to 5. The early return above
  // guarantees that there is one.
  if (r.master == actor) SwitchMaster(r, r.members.begin()->first, actor);
}

// Undoes what Connect and JoinOrCreate registered, but leaves the entry in `peers` to the caller.
// The room goes first, while the peer still counts in `l->online`, because LeaveRoom may itself
// ask to release the lobby and `l` is used again below.
void RoomServer::Impl::Forget(Peer& p, bool timedOut) {
  Lobby* l = p.lobby;
  if (p.room) LeaveRoom(p, timedOut);
  // `hello` is set only after the directory has accepted the peer, so clearing it here makes
  // RemovePeer run once for each AddPeer.
  if (p.hello) {
    p.hello = false;
    directory->RemovePeer(p.appKey, host);
  }
  if (l) {
    l->waiting.erase(p.id);
    --l->online;
    p.lobby = nullptr;
    MarkLobby(*l, false);
    ReleaseLobbyIfUnused(*l);
  }
}

void RoomServer::Impl::Handle(Peer& p, Connect& m) {
  if (p.hello) return Drop(p.id, "Connect sent twice");
  // A failed Connect ends the connection. The erase destroys `p`, so its number is copied first
  // and callers must return right after `fail`. There is nothing to undo, since no lobby or
  // directory count is taken before the last check.
  auto fail = [&](ConnectFailure code, const std::string& reason) {
    PeerLog(&p, LogLevel::Info, fmt::format("peer {} connect failed: {}", p.id, reason));
    intervalRefused.Add("Connect");
    ++stats.refusals["Connect"];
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
  // Kept as the last check because it takes a place in the directory: a failure after it would
  // have to give that place back.
  if (!directory->AddPeer(AppKey(m.appId, m.gameVersion), host)) return fail(ConnectFailure::ServerFull, "server full");
  p.hello = true;
  p.appId = std::move(m.appId);
  p.gameVersion = std::move(m.gameVersion);
  // Built from the peer's fields, as the strings in `m` have been moved away by now.
  p.appKey = AppKey(p.appId, p.gameVersion);
  p.nickname = std::move(m.nickname);
  Lobby& l = LobbyOf(p.appKey);
  p.lobby = &l;
  ++l.online;
  l.waiting.insert(p.id);
  PeerLog(&p, LogLevel::Debug,
          fmt::format("peer {} connected as \"{}\" (version \"{}\")", p.id, Esc(p.nickname), Esc(p.gameVersion)));
  // The greeting goes out before the first room list, so the client knows it is connected when the
  // list arrives.
  SendTo(p, Connected{now, config.region});
  MarkLobby(l, false);
  SendLobby(p);
}

void RoomServer::Impl::Handle(Peer& p, SetNickname& m) {
  if (!NameOk(m.nickname, true)) return Refuse(p, ClientOp::SetNickname, Refusal::LimitExceeded, "nickname too long");
  // Only the peer's name changes. A member record copies the nickname on joining, so a room
  // already joined keeps the old one.
  p.nickname = std::move(m.nickname);
}

void RoomServer::Impl::Handle(Peer& p, JoinOrCreate& m) {
  // Unlike a failed Connect, a failed join keeps the peer connected and in its present place, so
  // it may try again.
  auto fail = [&](JoinFailure code, bool creating, const std::string& reason) {
    PeerLog(&p, LogLevel::Info, fmt::format("peer {} could not join \"{}\": {}", p.id, Esc(m.roomName), reason));
    intervalRefused.Add("JoinOrCreate");
    ++stats.refusals[std::string("Join") + JoinFailureName(code)];
    SendTo(p, JoinFailed{code, creating, reason});
  };
  if (p.room) return fail(JoinFailure::AlreadyInRoom, false, "already in a room");
  const RoomOptions& o = m.options;
  if (!NameOk(m.roomName)) return fail(JoinFailure::InvalidOptions, m.create, "bad room name");
  if (!IsVisibleText(m.roomName))
    return fail(JoinFailure::InvalidOptions, m.create,
                "bad room name: not UTF-8, or holds control or invisible characters");
  // Names are unique within one app id and game version only; the same name under another version
  // is a different room.
  auto key = std::make_pair(p.appKey, m.roomName);
  auto it = rooms.find(key);
  Room* room = nullptr;
  bool created = false;
  // A room on this host is joined whether or not the request said create, and the request's
  // options are then ignored.
  if (it != rooms.end()) {
    room = it->second.get();
    if (!room->options.open) return fail(JoinFailure::Closed, false, "room is closed");
    if (int32_t(room->members.size()) >= Capacity(*room)) return fail(JoinFailure::Full, false, "room is full");
  } else {
    bool lobbyKeysOk = o.lobbyProperties.size() <= config.limits.maxPropertiesPerTable &&
                       std::all_of(o.lobbyProperties.begin(), o.lobbyProperties.end(), [&](const std::string& k) {
                         return !k.empty() && k.size() <= config.limits.maxKeyBytes;
                       });
    // Options matter only to a request that may create the room, so a plain join is not refused
    // for them. A `maxPlayers` of 0 is valid and means the server's cap.
    if (m.create && (o.maxPlayers < 0 || o.maxPlayers > 255 || !TableOk(o.customProperties) || !lobbyKeysOk ||
                     !AllFinite(o.customProperties)))
      return fail(JoinFailure::InvalidOptions, true, "bad room options");
    // The directory knows every host's rooms and places new ones.
    const int32_t cap = config.limits.maxPlayersPerRoom;
    // With a server cap of 20, a request for 8 players counts 8 seats, while 0 or 50 counts 20.
    const size_t seats = size_t(o.maxPlayers > 0 ? std::min(o.maxPlayers, cap) : cap);
    const RoomDirectory::Placement place = directory->Place(p.appKey, m.roomName, host, m.create, {p.address, seats});
    using Kind = RoomDirectory::Placement::Kind;
    if (place.kind == Kind::NotFound) return fail(JoinFailure::NotFound, false, "no such room");
    if (place.kind == Kind::Full) return fail(JoinFailure::ServerFull, true, "server has no room for more rooms");
    if (place.kind == Kind::Busy)
      return fail(JoinFailure::ServerFull, true, "too many new rooms from this address wait for their players");
    if (place.kind == Kind::Unavailable)
      return fail(JoinFailure::DirectoryUnavailable, m.create,
                  "the room directory cannot be reached: no new rooms and no rooms on other nodes for now");
    // Not a failure: the client is told where the room lives and has to join there. The peer stays
    // in this lobby, and nothing is reserved for it here.
    if (place.kind == Kind::Elsewhere) {
      ++stats.redirects;
      PeerLog(&p, LogLevel::Debug,
              fmt::format("peer {} sent to {}:{} for room \"{}\"", p.id, place.address.empty() ? "host" : place.address,
                          place.port, Esc(m.roomName)));
      return SendTo(p, Redirected{m.roomName, place.port, place.address});
    }
    if (!m.create) return fail(JoinFailure::NotFound, false, "no such room");
    auto r = std::make_unique<Room>();
    r->appKey = p.appKey;
    r->appId = p.appId;
    r->gameVersion = p.gameVersion;
    r->name = m.roomName;
    r->lobby = p.lobby;
    r->options = o;
    // The live values are held in `properties`; keeping the initial ones in the options as well
    // would leave a second, ageing copy.
    r->options.customProperties.clear();
    r->listed.insert(o.lobbyProperties.begin(), o.lobbyProperties.end());
    // Null stands for an absent key, so it is never stored.
    for (const auto& [k, v] : o.customProperties)
      if (!std::holds_alternative<Null>(v)) r->properties.emplace(k, v);
    // Starts the running size that every later write, join and view adjusts. A room with a 4 byte
    // name, no properties and one lobby key of 3 bytes starts at 256 + 4 + 5 + 3 + 5 = 273.
    r->snapshotBytes = 256 + r->name.size() + TableBytes(r->properties);
    for (const auto& k : o.lobbyProperties) r->snapshotBytes += k.size() + 5;
    // Needs the properties and the listed keys in place, since the listing is made from the room
    // as it stands.
    r->serial = directory->Created(r->appKey, host, ListingOf(*r));
    room = r.get();
    p.lobby->rooms.emplace(room->serial, room);
    // Moving the unique_ptr does not move the Room, so `room` and the lobby's pointer stay valid.
    rooms.emplace(key, std::move(r));
    created = true;
    PeerLog(&p, LogLevel::Info, fmt::format("room \"{}\" created by peer {}", Esc(m.roomName), p.id));
  }
  // From here on a found room and a new one take the same path. Numbers only go up and are not
  // reused, so views left behind by an earlier player can't pass for a newcomer's.
  const int32_t actor = room->nextActor++;
  room->members[actor] = Member{&p, p.nickname, {}};
  room->snapshotBytes += MemberBytes(p.nickname, {});
  // Master 0 means none yet, so the first to enter a new room gets the role.
  if (room->master == 0) room->master = actor;
  p.room = room;
  p.actor = actor;
  p.lastRoomTraffic = now;
  p.lobby->waiting.erase(p.id);
  if (!p.pages) staleLists.erase(p.id);  // an update under way is finished
  RoomChanged(*room);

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
  // A newcomer's table is empty, so it has no team (0) and sees no team's keys unless it is the
  // master.
  j.properties = rights.Visible(room->properties, 0, actor == room->master);
  for (const auto& [a, mem] : room->members) j.players.push_back(PlayerInfo{a, mem.nickname, mem.properties});
  j.instantiations = room->cache;
  j.serverTime = now;
  // The joiner is already in its own player list, so the PlayerJoined that follows leaves it out.
  SendTo(p, std::move(j));
  Broadcast(*room, PlayerJoined{PlayerInfo{actor, p.nickname, {}}}, p.id);
  PeerLog(&p, LogLevel::Info, fmt::format("actor {} ({}) joined room \"{}\"", actor, Esc(p.nickname), Esc(room->name)));
}

void RoomServer::Impl::Handle(Peer& p, Leave&) {
  if (!p.room) return Refuse(p, ClientOp::Leave, Refusal::NotInRoom, "not in a room");
  LeaveRoom(p, false);
  SendTo(p, Left{});
  // Back among the peers that wait for room lists, with a list sent at once so that the lobby
  // isn't empty until the next change.
  p.lobby->waiting.insert(p.id);
  SendLobby(p);
}

// Picks the table and checks the sender's right to it, then the values, the expectations and the
// sizes. Nothing is written before the last check has passed, so a request applies whole or not at
// all.
void RoomServer::Impl::Handle(Peer& p, SetProperties& m) {
  if (!p.room) return Refuse(p, ClientOp::SetProperties, Refusal::NotInRoom, "not in a room");
  if (RoomBusy(*p.room))
    return Refuse(p, ClientOp::SetProperties, Refusal::LimitExceeded,
                  fmt::format("the room sends more than {} bytes a second", config.limits.maxRoomBytesPerSecond));
  Room& r = *p.room;
  const bool isMaster = p.actor == r.master;
  Table* table = nullptr;
  if (m.actor == kRoomActor) {
    // One key that isn't shared makes the whole write the master's. An empty change passes, as
    // all_of is true for no elements.
    bool shared =
        std::all_of(m.changes.begin(), m.changes.end(), [&](const auto& kv) { return sharedKeys.count(kv.first) > 0; });
    if (!isMaster && !shared)
      return Refuse(p, ClientOp::SetProperties, Refusal::WriteDenied, "only the master may write these room properties",
                    true);
    table = &r.properties;
  } else {
    Member* target = FindMember(r, m.actor);
    if (!target)
      return Refuse(p, ClientOp::SetProperties, Refusal::NoSuchPlayer,
                    fmt::format("no player {} in the room", m.actor));
    if (!isMaster && m.actor != p.actor)
      return Refuse(p, ClientOp::SetProperties, Refusal::WriteDenied,
                    fmt::format("player {} may not write the table of player {}", p.actor, m.actor), true);
    // The master skips this check, for its own table as well as for others'.
    if (const std::string* key = isMaster ? nullptr : rights.DeniedOwnerKey(m.changes))
      return RefuseRight(p, ClientOp::SetProperties, Refusal::WriteDenied,
                         fmt::format("only the master writes \"{}\" (or the owner a value it may set)", *key),
                         stats.keysDenied);
    table = &target->properties;
  }
  if (!TableOk(m.changes) || !TableOk(m.expected))
    return Refuse(p, ClientOp::SetProperties, Refusal::LimitExceeded, "key or value too large");
  if (!AllFinite(m.changes) || !AllFinite(m.expected))
    return Refuse(p, ClientOp::SetProperties, Refusal::BadValue, "a value is not a finite number");
  // A compare-and-set: each key must hold exactly the value given, and an expected Null means the
  // key must be absent. If a client expects 5 where the table holds 4, none of its changes are
  // made.
  for (const auto& [k, want] : m.expected) {
    auto have = table->find(k);
    bool match =
        std::holds_alternative<Null>(want) ? have == table->end() : have != table->end() && have->second == want;
    if (!match)
      return Refuse(p, ClientOp::SetProperties, Refusal::ExpectationFailed,
                    fmt::format("\"{}\" does not hold the expected value", k));
  }
  // A request with expectations alone ends here: it is answered only when one of them fails.
  if (m.changes.empty()) return;
  // Works out the size and key count after the write without touching the table. From 10 keys,
  // overwriting one, deleting two and adding one gives 10 - 3 + 2 = 9. Deleting an absent key
  // counts for nothing.
  size_t removed = 0, added = 0, keys = table->size();
  for (const auto& [k, v] : m.changes) {
    auto have = table->find(k);
    if (have != table->end()) {
      removed += EncodedSize(k, have->second);
      --keys;
    }
    if (!std::holds_alternative<Null>(v)) {
      added += EncodedSize(k, v);
      ++keys;
    }
  }
  if (keys > config.limits.maxPropertiesPerTable)
    return Refuse(p, ClientOp::SetProperties, Refusal::LimitExceeded,
                  fmt::format("more than {} properties", config.limits.maxPropertiesPerTable));
  // A write that doesn't grow the table passes even in a room already over its budget, so players
  // can always shrink it.
  if (!SnapshotFits(r, removed, added))
    return Refuse(p, ClientOp::SetProperties, Refusal::RoomTooLarge,
                  fmt::format("the room would outgrow its {} byte snapshot", config.limits.maxSnapshotBytes));
  bool listedChanged = false;
  for (const auto& [k, v] : m.changes) {
    // Noted here because the changes are moved into the broadcast below.
    if (m.actor == kRoomActor && r.listed.count(k)) listedChanged = true;
    if (std::holds_alternative<Null>(v))
      table->erase(k);
    else
      (*table)[k] = v;
  }
  r.snapshotBytes = r.snapshotBytes - std::min(removed, r.snapshotBytes) + added;
  if (m.actor == kRoomActor) {
    BroadcastRoomChange(r, p.actor, std::move(m.changes));
  } else {
    // Must be asked before `m.changes` is moved into the message.
    const bool teamWritten = rights.TouchesTeam(m.changes);
    Broadcast(r, PropertiesChanged{m.actor, p.actor, std::move(m.changes)});
    // A member that changes team gains the new team's keys and loses the old one's.
    if (Member* target = teamWritten ? FindMember(r, m.actor) : nullptr) {
      const int32_t before = target->team;
      target->team = rights.TeamOf(target->properties);
      // Writing the same team again sends nothing more. The property change has gone out already,
      // so members learn of the new team before its keys arrive.
      if (target->team != before) SyncTeamKeys(r, m.actor, before, m.actor == r.master);
    }
  }
  // Lobby peers see only the listed keys, so other writes cause no list update.
  if (listedChanged) RoomChanged(r);
}

void RoomServer::Impl::Handle(Peer& p, SetMaster& m) {
  if (!p.room) return Refuse(p, ClientOp::SetMaster, Refusal::NotInRoom, "not in a room");
  Room& r = *p.room;
  if (p.actor != r.master)
    return Refuse(p, ClientOp::SetMaster, Refusal::NotMaster, "only the master may hand the role on", true);
  if (!FindMember(r, m.actor))
    return Refuse(p, ClientOp::SetMaster, Refusal::NoSuchPlayer, fmt::format("no player {} in the room", m.actor));
  // Handing the role to oneself is accepted and changes nothing.
  if (m.actor == r.master) return;
  SwitchMaster(r, m.actor, r.master);
}

void RoomServer::Impl::Handle(Peer& p, Instantiate& m) {
  if (!p.room) return Refuse(p, ClientOp::Instantiate, Refusal::NotInRoom, "not in a room");
  if (RoomBusy(*p.room))
    return Refuse(p, ClientOp::Instantiate, Refusal::LimitExceeded,
                  fmt::format("the room sends more than {} bytes a second", config.limits.maxRoomBytesPerSecond));
  Room& r = *p.room;
  // A view number carries its owner: actor * kViewsPerOwner + n, with n from 1 up. If
  // kViewsPerOwner were 1000, player 3 could use 3001 to 3999. Numbers below kViewsPerOwner are
  // scene views and can't be instantiated.
  if (m.viewId / kViewsPerOwner != p.actor || m.viewId % kViewsPerOwner == 0 || m.viewId <= 0)
    return Refuse(p, ClientOp::Instantiate, Refusal::BadView,
                  fmt::format("view {} is not a view number of player {}", m.viewId, p.actor), true);
  if (FindView(r, m.viewId))
    return Refuse(p, ClientOp::Instantiate, Refusal::BadView, fmt::format("view {} exists", m.viewId));
  if (!UnderViewCap(p, r, m.templateName)) return;
  size_t live =
      std::count_if(r.cache.begin(), r.cache.end(), [&](const Instantiated& v) { return v.owner == p.actor; });
  // A room that keeps leavers' objects would otherwise grow by a player's worth of views with
  // every rejoin (actor numbers are never reused), so the room as a whole is bounded too.
  const size_t roomViews = config.limits.maxViewsPerPlayer * size_t(std::max(1, config.limits.maxPlayersPerRoom));
  if (live >= config.limits.maxViewsPerPlayer || r.cache.size() >= roomViews || !NameOk(m.templateName) ||
      !ListOk(m.data))
    return Refuse(p, ClientOp::Instantiate, Refusal::LimitExceeded, "too many views, or name or data too large");
  if (!AllFinite(m.data))
    return Refuse(p, ClientOp::Instantiate, Refusal::BadValue, "creation data holds a number that is not finite");
  Instantiated ev{m.viewId, p.actor, std::move(m.templateName), m.position, m.rotation, std::move(m.data), now};
  // Measured on the finished record, because the name and data have been moved out of `m`.
  const size_t bytes = ViewBytes(ev);
  if (!SnapshotFits(r, 0, bytes))
    return Refuse(p, ClientOp::Instantiate, Refusal::RoomTooLarge,
                  fmt::format("the room would outgrow its {} byte snapshot", config.limits.maxSnapshotBytes));
  r.snapshotBytes += bytes;
  // Stored first and sent from the cache, so present members and later joiners, who get the cache
  // in Joined, receive the same record. The sender gets no echo.
  r.cache.push_back(std::move(ev));
  Broadcast(r, r.cache.back(), p.id);
}

void RoomServer::Impl::Handle(Peer& p, Destroy& m) {
  if (!p.room) return Refuse(p, ClientOp::Destroy, Refusal::NotInRoom, "not in a room");
  Room& r = *p.room;
  Instantiated* v = FindView(r, m.viewId);
  if (!v) return Refuse(p, ClientOp::Destroy, Refusal::BadView, fmt::format("no view {}", m.viewId));
  // A player removes its own views; the master may remove anyone's.
  if (v->owner != p.actor && p.actor != r.master)
    return Refuse(p, ClientOp::Destroy, Refusal::NotMaster,
                  fmt::format("view {} belongs to player {}", m.viewId, v->owner), true);
  // `v` points into the cache, so its size is taken before the erase makes the pointer invalid.
  r.snapshotBytes -= std::min(r.snapshotBytes, ViewBytes(*v));
  std::erase_if(r.cache, [&](const Instantiated& x) { return x.viewId == m.viewId; });
  Broadcast(r, Destroyed{m.viewId, p.actor}, p.id);
}

// Relays a remote call without running or storing it. Limits and values are checked before the
// view is looked up, so a bad call is refused even when its view is gone.
void RoomServer::Impl::Handle(Peer& p, RpcCall& m) {
  if (!p.room) return Refuse(p, ClientOp::Rpc, Refusal::NotInRoom, "not in a room");
  if (RoomBusy(*p.room))
    return Refuse(p, ClientOp::Rpc, Refusal::LimitExceeded,
                  fmt::format("the room sends more than {} bytes a second", config.limits.maxRoomBytesPerSecond));
  Room& r = *p.room;
  if (!NameOk(m.method) || !ListOk(m.params))
    return Refuse(p, ClientOp::Rpc, Refusal::LimitExceeded, "method name or parameters too large");
  if (!AllFinite(m.params)) return Refuse(p, ClientOp::Rpc, Refusal::BadValue, "a parameter is not a finite number");
  // A call for a view that has just gone is dropped quietly: the race is normal.
  const Instantiated* view = IsSceneView(m.viewId) ? nullptr : FindView(r, m.viewId);
  if (!IsSceneView(m.viewId) && !view) {
    PeerLog(&p, LogLevel::Debug, fmt::format("dropped {} for missing view {}", Esc(m.method), m.viewId));
    return;
  }
  if (!MayCall(p, r, m, view)) return;
  // Stamped with the server's time and the sender's real actor number, so a client can't call in
  // another's name.
  BroadcastCall(r, p, m.target, RpcRelayed{p.actor, m.viewId, std::move(m.method), std::move(m.params), now});
}

void RoomServer::Impl::Handle(Peer& p, StreamUpdate& m) {
  // A stream record gets no refusal on any path: it is unreliable, and the next one replaces it.
  if (!p.room || !ListOk(m.values)) return;
  // Unreliable anyway: a record with a number that is not finite is dropped, not refused.
  if (!AllFinite(m.values)) {
    ++stats.streamsDropped;
    return;
  }
  Room& r = *p.room;
  if (RoomBusy(r)) {
    ++stats.messagesShed;
    return;
  }
  // The master speaks for scene views and the owner for its own; being master gives no right to
  // stream another player's view.
  bool controls = IsSceneView(m.viewId) ? p.actor == r.master : [&] {
    Instantiated* v = FindView(r, m.viewId);
    return v && v->owner == p.actor;
  }();
  // Streams race with master switches and destroys; a stale one is dropped, not refused.
  if (!controls) return;
  Broadcast(r, StreamRelayed{p.actor, m.viewId, m.sequence, m.sendTime, std::move(m.values)}, p.id,
            Channel::Unreliable);
}

// Answers on the channel the ping came by, with the client's own time and the server's, so the
// client can work out the round trip and the clock offset.
void RoomServer::Impl::Handle(Peer& p, Ping& m, Channel channel) { SendTo(p, Pong{m.clientTime, now}, channel); }

// One packet: one or more whole messages, each counted, checked and handled in order.
void RoomServer::Impl::Receive(PeerId id, Channel channel, std::span<const uint8_t> bytes) {
  auto it = peers.find(id);
  if (it == peers.end()) return;
  Peer& p = it->second;
  stats.bytesIn += bytes.size();
  // Counted by packet before any decoding, so a flood costs little work. Each Drop here ends the
  // handling of the whole packet.
  if (LimitBreach over = peerLimits.Packet(p.window, now, bytes.size())) return Drop(id, over.kind, over.detail);
  if (bytes.empty()) return Drop(id, "malformed message", "empty packet");
  size_t offset = 0;
  while (offset < bytes.size()) {
    ++stats.messagesIn;
    if (LimitBreach over = peerLimits.Message(p.window)) return Drop(id, over.kind, over.detail);
    // Decoding moves `offset` past the message, so `offset - start` is that message's own size.
    const size_t start = offset;
    auto decoded = DecodeClientMessageAt(bytes, offset, decodeLimits);
    if (!decoded) return Drop(id, "malformed message", decoded.error);
    ClientMessage& message = *decoded.message;
    // Before Connect a peer has no lobby or app key, which the other handlers rely on. Ping needs
    // neither.
    if (!p.hello && !std::holds_alternative<Connect>(message) && !std::holds_alternative<Ping>(message))
      return Drop(id, "operation before Connect");
    // Skips just this message; the others in the packet are still handled.
    if (!AdmitRelay(p, message, offset - start)) continue;
    std::visit(
        [&](auto& m) {
          using M = std::decay_t<decltype(m)>;
          if constexpr (std::is_same_v<M, Ping>)
            Handle(p, m, channel);
          else
            Handle(p, m);
        },
        message);
    // A failed Connect erases the peer, which leaves `p` dangling, so the number is looked up
    // again before the next message.
    if (!peers.count(id)) return;  // the handler let it go
  }
}

}  // namespace server::rooms
