/*
 * Runs the rooms and lobbies of one host: packets come in, change peers and rooms, and go out
 * again as replies and broadcasts through the sink. RoomServer forwards to Impl, whose Receive
 * checks rates, decodes and calls the matching Handle, while Tick does the timed work: connect
 * deadlines, news from other hosts, lobby pushes and log summaries. Sending only marks a peer as
 * slow; DropSlow removes it when the handler or loop is done, so iterations stay valid. Peers,
 * rooms and lobbies hold raw pointers to each other, so a peer that passed Connect must go through
 * Forget before it is erased.
 */
#include "server/rooms/RoomServer.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <unordered_map>

#include "protocol/rooms/Codec.hpp"
#include "server/rooms/LobbyList.hpp"

namespace server::rooms {

using namespace protocol::rooms;

namespace {

struct Room;
struct Lobby;

// One transport connection. room and actor are set and cleared together, and actor is 0 outside a
// room. A peer inside a room keeps its lobby, which stays alive because the peer is still counted
// in online.
struct Peer {
  PeerId id = 0;
  bool hello = false;  // Connect accepted
  std::string appId, gameVersion, appKey;
  std::string nickname;
  Lobby* lobby = nullptr;  // set with hello
  Room* room = nullptr;
  int32_t actor = 0;
  double windowStart = 0;
  uint32_t windowMessages = 0;
  uint64_t windowBytes = 0;
  uint64_t logInterval = 0;  // the log interval logLines counts in
  uint32_t logLines = 0;
  bool slow = false;         // past its outgoing budget; dropped after the current handler
  uint64_t listVersion = 0;  // of its lobby's list, as last sent (0: none yet)
};

// nickname is a copy taken at joining. A later SetNickname changes only the Peer, so LeaveRoom
// takes off the same name bytes that joining added.
struct Member {
  Peer* peer = nullptr;
  std::string nickname;
  Table properties;
};

// Lives as long as it has members; LeaveRoom destroys it with the last one. snapshotBytes is a
// running total over properties, members and cache, so whatever adds to one of them must add its
// size here and take the same size off on removal.
struct Room {
  uint64_t serial = 0;  // creation order for the room list
  std::string appKey, appId, gameVersion, name;
  Lobby* lobby = nullptr;
  RoomOptions options;  // customProperties unused after creation; see properties
  std::set<std::string> listed;
  Table properties;
  // Goes up with each join and is not lowered, so a leaver's number and its range of view numbers
  // do not pass to someone else in this room.
  int32_t nextActor = 1;
  int32_t master = 0;
  std::map<int32_t, Member> members;  // actor order
  std::vector<Instantiated> cache;    // creation order
  size_t snapshotBytes = 0;           // what a Joined of this room carries, near enough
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
  // Time of the first change since the lobby last left dueLobbies. Later changes do not move it,
  // so a steady flow of them cannot put a push off for ever.
  double changedAt = 0;
  double lastPush = -1e18;
  LobbyList list;
  std::vector<uint8_t> countBytes;
};

// The newline keeps the parts apart: "ab" with "c" gives a different key from "a" with "bc".
std::string AppKey(const std::string& appId, const std::string& version) { return appId + '\n' + version; }

// Actors start at 1 and Instantiate demands viewId / kViewsPerOwner == actor, so numbers in this
// range never enter a room's cache. The RPC and stream handlers therefore test for them before
// they try FindView.
bool IsSceneView(int32_t viewId) { return viewId > 0 && viewId < kViewsPerOwner; }

size_t TableBytes(const Table& t) {
  size_t n = 5;
  for (const auto& [k, v] : t) n += EncodedSize(k, v);
  return n;
}
size_t ListBytes(const ValueList& l) {
  size_t n = 5;
  for (const auto& v : l) n += EncodedSize(v);
  return n;
}
// A player record and an instantiation in a snapshot: their variable parts plus a generous
// allowance for the fixed fields.
size_t MemberBytes(const std::string& nickname, const Table& t) { return nickname.size() + 16 + TableBytes(t); }
// Added by Instantiate and subtracted on destroy or leave, so it must give the same number both
// times. It reads only fields that do not change while the view is cached.
size_t ViewBytes(const Instantiated& v) { return v.templateName.size() + 64 + ListBytes(v.data); }

// Refusals and drops are counted by kind for the interval summary.
struct Tally {
  uint64_t total = 0;
  std::map<std::string, uint64_t> byKind;
  void Add(const std::string& kind) {
    ++total;
    ++byKind[kind];
  }
  // Adding "flood" twice and "too slow" once gives "3 (flood 2, too slow 1)"; the map puts the
  // kinds in name order. An empty tally is just "0".
  std::string Text() const {
    std::string s = std::to_string(total);
    if (byKind.empty()) return s;
    s += " (";
    bool first = true;
    for (const auto& [k, n] : byKind) {
      s += fmt::format("{}{} {}", first ? "" : ", ", k, n);
      first = false;
    }
    return s + ")";
  }
};

}  // namespace

struct RoomServer::Impl {
  ServerConfig config;
  PeerSink& sink;
  ServerLog log;
  std::shared_ptr<RoomDirectory> directory;
  size_t host;
  DecodeLimits decodeLimits;
  std::set<std::string> apps;
  std::set<std::string> sharedKeys;
  std::unordered_map<PeerId, Peer> peers;                                      // node-based: Peer addresses stay valid
  std::map<std::pair<std::string, std::string>, std::unique_ptr<Room>> rooms;  // (appKey, name)
  std::map<std::string, std::unique_ptr<Lobby>> lobbies;                       // by appKey
  // Holds a lobby at most once, guarded by Lobby::due. ReleaseLobbyIfUnused takes it out before
  // the lobby is freed.
  std::vector<Lobby*> dueLobbies;
  std::set<PeerId> staleLists;                       // lobby peers whose list was skipped
  std::deque<std::pair<double, PeerId>> handshakes;  // connect deadlines, in arrival order
  std::vector<PeerId> slowPeers;
  ServerStats stats;
  double now = 0;
  std::vector<uint8_t> sendBuf, broadcastBuf;

  // The log's interval: lines written and what was counted instead.
  uint64_t logInterval = 1;
  double logIntervalStart = 0;
  uint32_t intervalLines = 0;
  uint64_t intervalSuppressed = 0;
  Tally intervalRefused, intervalDropped;

  Impl(ServerConfig c, PeerSink& s, ServerLog l, std::shared_ptr<RoomDirectory> d, size_t h)
      : config(std::move(c)), sink(s), log(std::move(l)), directory(std::move(d)), host(h) {
    // Without a shared directory the server makes one for itself alone and takes slot 0, whatever
    // host number was passed.
    if (!directory) {
      directory = std::make_shared<RoomDirectory>(1, config);
      host = 0;
    }
    const auto& lim = config.limits;
    decodeLimits.maxMessageBytes = lim.maxMessageBytes;
    // A message that fails to decode costs the peer its connection, while a handler can answer it.
    // The decoder therefore gets the largest of the string limits, and NameOk, TableOk and ValueOk
    // apply the tighter ones. With limits of 1000, 64 and 32 it gets 1000, and a 100-byte room
    // name is answered with JoinFailed.
    decodeLimits.maxStringBytes = std::max({lim.maxStringBytes, lim.maxNameBytes, lim.maxKeyBytes});
    decodeLimits.maxTableEntries = lim.maxPropertiesPerTable;
    decodeLimits.maxListEntries = std::max(lim.maxListEntries, lim.maxPropertiesPerTable);
    decodeLimits.maxRoomListEntries = lim.maxListEntries;
    apps.insert(config.appIds.begin(), config.appIds.end());
    sharedKeys.insert(config.sharedRoomKeys.begin(), config.sharedRoomKeys.end());
  }

  // ---- log ----------------------------------------------------------------------------------

  std::string Esc(const std::string& s) const { return EscapeClientText(s, config.log.maxClientTextBytes); }

  // A line caused by a peer (or by peers, when `p` is null): at most a few per peer and a few
  // hundred in all per interval; the rest are counted and summarised.
  void PeerLog(Peer* p, LogLevel level, const std::string& line) {
    if (!log.Enabled(level)) return;
    bool allowed = intervalLines < config.log.linesPerInterval;
    if (allowed && p) {
      // The interval number saves a sweep over all peers: a peer's count restarts when it first
      // logs in a new interval. Peers begin at 0 and the server at 1, so a peer's first line
      // resets it too.
      if (p->logInterval != logInterval) {
        p->logInterval = logInterval;
        p->logLines = 0;
      }
      allowed = p->logLines < config.log.linesPerPeer;
      if (allowed) ++p->logLines;
    }
    if (!allowed) {
      ++intervalSuppressed;
      ++stats.logLinesSuppressed;
      return;
    }
    ++intervalLines;
    log.Write(level, line);
  }

  // Called from Tick. A quiet interval writes nothing but still ends here, and raising logInterval
  // is what renews each peer's allowance. The summary does not go through PeerLog, so the line
  // limits do not hold it back.
  void Summarise() {
    if (now - logIntervalStart < config.log.summarySeconds) return;
    if (intervalRefused.total || intervalDropped.total || intervalSuppressed)
      log.Info(fmt::format("in the last {:.0f} s: refused {}, dropped {}, log lines suppressed {}",
                           now - logIntervalStart, intervalRefused.Text(), intervalDropped.Text(), intervalSuppressed));
    intervalRefused = {};
    intervalDropped = {};
    intervalSuppressed = 0;
    intervalLines = 0;
    ++logInterval;
    logIntervalStart = now;
  }

  // ---- sending ----------------------------------------------------------------------------

  void SendBytes(Peer& p, Channel channel, std::span<const uint8_t> bytes) {
    if (p.slow) return;
    ++stats.messagesOut;
    stats.bytesOut += bytes.size();
    const size_t queued = sink.Send(p.id, channel, bytes);
    // Only marked here: the caller may be looping over room.members or waiting, and a drop would
    // erase from them during the loop. The slow flag also keeps an id from being listed twice.
    if (queued > config.limits.maxQueuedBytesPerPeer) {
      p.slow = true;
      slowPeers.push_back(p.id);
    }
  }
  void SendTo(Peer& p, const ServerMessage& m, Channel channel = Channel::Reliable) {
    sendBuf.clear();
    EncodeAppend(m, sendBuf);
    SendBytes(p, channel, sendBuf);
  }
  // Encoded once for every recipient.
  void Broadcast(const Room& room, const ServerMessage& m, PeerId except = 0, Channel channel = Channel::Reliable) {
    // Members cannot change during this loop because SendBytes never removes a peer. The default
    // except of 0 matches nobody, as peer ids are never 0.
    broadcastBuf.clear();
    EncodeAppend(m, broadcastBuf);
    for (const auto& [actor, member] : room.members)
      if (member.peer->id != except) SendBytes(*member.peer, channel, broadcastBuf);
  }
  // Tells the peer why a request was turned down and leaves it connected. The reason may quote
  // client text, such as a property key, so the log gets an escaped copy.
  void Refuse(Peer& p, ClientOp request, Refusal code, const std::string& reason, bool warn = false) {
    ++stats.refused;
    intervalRefused.Add(RefusalName(code));
    PeerLog(&p, warn ? LogLevel::Warn : LogLevel::Info,
            fmt::format("refused {} from peer {} (actor {}{}{}): {}", OpName(request), p.id, p.actor,
                        p.room ? " in room " : "", p.room ? "\"" + Esc(p.room->name) + "\"" : "",
                        EscapeClientText(reason, 4 * config.log.maxClientTextBytes)));
    SendTo(p, Refused{request, code, reason});
  }

  // Disconnects a peer for what it sent or for not keeping up; everyone else carries on.
  void Drop(PeerId id, const std::string& kind, const std::string& detail = {}) {
    auto it = peers.find(id);
    if (it == peers.end()) return;
    const std::string reason = detail.empty() ? kind : kind + ": " + detail;
    PeerLog(&it->second, LogLevel::Warn, fmt::format("peer {} disconnected: {}", id, reason));
    ++stats.peersDropped;
    intervalDropped.Add(kind);
    // Queued before sink.Drop so that it goes out ahead of the close. A peer already marked slow
    // does not get it, as SendBytes skips it, but the sink still receives the reason.
    SendTo(it->second, Disconnected{reason});
    // Comes before the erase, because the room's Member holds this peer's address.
    Forget(it->second, false);
    peers.erase(id);
    staleLists.erase(id);
    sink.Drop(id, reason);
  }

  // Peers that went past their outgoing budget while a message was being handed out.
  void DropSlow() {
    // Dropping one peer broadcasts its leaving, which can push others past their budget and add
    // them here, so the loop runs until the list is empty. Ids are kept instead of pointers
    // because a listed peer may already be gone, and Drop then returns early.
    while (!slowPeers.empty()) {
      PeerId id = slowPeers.back();
      slowPeers.pop_back();
      ++stats.slowPeersDropped;
      Drop(id, "too slow", fmt::format("more than {} bytes queued", config.limits.maxQueuedBytesPerPeer));
    }
  }

  // ---- lobby ------------------------------------------------------------------------------

  Lobby& LobbyOf(const std::string& appKey) {
    auto& slot = lobbies[appKey];
    if (!slot)
      slot = std::make_unique<Lobby>(appKey, ListPaging{config.limits.maxListedRooms, config.limits.maxRoomListBytes});
    return *slot;
  }

  // Marks the cached data stale and queues the lobby for a push; nothing is sent here. With list
  // false the cached list is left alone, for changes that touch only the counts.
  void MarkLobby(Lobby& l, bool list) {
    if (list) l.listChanged = true;
    l.countsChanged = true;
    if (!l.due) {
      l.due = true;
      l.changedAt = now;
      dueLobbies.push_back(&l);
    }
  }

  // Game versions are the clients' choice: a lobby nobody uses any more goes, or reconnecting
  // with ever new versions would grow the map without end.
  void ReleaseLobbyIfUnused(Lobby& l) {
    if (l.online > 0 || !l.rooms.empty()) return;
    // The due entry goes first so that Tick does not follow a dead pointer. Callers must not use l
    // after this function.
    std::erase(dueLobbies, &l);
    lobbies.erase(l.appKey);
  }

  // A room's entry in the lobby list, its listed properties cut to their bound.
  RoomInfo ListingOf(const Room& r) const {
    return ListedEntry(r.name, int32_t(r.members.size()), r.options.maxPlayers, r.options.open, r.options.visible,
                       r.properties, r.options.lobbyProperties, config.limits.maxListedPropertyBytes);
  }

  // A room's list entry changed: every host's lobby of its app key hears of it.
  void RoomChanged(Room& r) {
    // The directory notes the change for the other hosts but not for this one, so the lobby here
    // is marked directly.
    directory->Update(r.appKey, host, ListingOf(r));
    MarkLobby(*r.lobby, true);
  }

  // The list holds the visible rooms of every host.
  void RefreshList(Lobby& l) {
    if (!l.listChanged) return;
    std::vector<std::pair<uint64_t, RoomInfo>> listed = directory->Listing(l.appKey);
    std::erase_if(listed, [](const auto& entry) { return !entry.second.visible; });
    l.list.Sync(std::move(listed));
    l.listChanged = false;
  }

  // What the peer's list lacks, as one update of one or more pages.
  void SendList(Peer& p) {
    // listVersion stays as it is while the peer is in a room, so on its return the update starts
    // from what it last received.
    Lobby& l = *p.lobby;
    RefreshList(l);
    for (const auto& page : l.list.UpdateFrom(p.listVersion)) SendBytes(p, Channel::Reliable, page);
    p.listVersion = l.list.Version();
  }

  const std::vector<uint8_t>& CountBytes(Lobby& l) {
    // The counts are encoded once per change and the bytes shared by every recipient. The
    // directory supplies totals over all hosts, so they can differ from this lobby's own online
    // and rooms.
    if (!l.countsChanged && !l.countBytes.empty()) return l.countBytes;
    l.countBytes.clear();
    const RoomDirectory::Counts counts = directory->CountsOf(l.appKey);
    EncodeAppend(ServerMessage(LobbyStats{counts.online, counts.rooms}), l.countBytes);
    l.countsChanged = false;
    return l.countBytes;
  }

  // Counts and list update to one lobby peer; a peer that has not taken what it was sent skips
  // the list (it catches up with one update once it has drained).
  void SendLobby(Peer& p) {
    Lobby& l = *p.lobby;
    SendBytes(p, Channel::Reliable, CountBytes(l));
    // Refreshing comes before the version test, since until Sync has run the version may still
    // describe the old rooms.
    RefreshList(l);
    if (p.listVersion == l.list.Version()) return;
    if (sink.QueuedBytes(p.id) > config.limits.maxQueuedBytesForLists) {
      ++stats.listsSkipped;
      staleLists.insert(p.id);
      return;
    }
    staleLists.erase(p.id);
    SendList(p);
  }

  void PushLobby(Lobby& l) {
    for (PeerId id : l.waiting) {
      auto it = peers.find(id);
      if (it != peers.end()) SendLobby(it->second);
    }
    l.lastPush = now;
  }

  void Tick(double t) {
    // Time does not run backwards in here: an older value from the caller leaves now as it is.
    now = std::max(now, t);
    // Peers that never finished Connect.
    while (!handshakes.empty() && handshakes.front().first <= now) {
      // Each deadline is now plus one constant timeout, and now never falls, so the front is the
      // earliest. Entries stay queued when Connect succeeds or the peer goes, hence the checks
      // below.
      PeerId id = handshakes.front().second;
      handshakes.pop_front();
      auto it = peers.find(id);
      if (it != peers.end() && !it->second.hello) {
        ++stats.connectTimeouts;
        Drop(id, "connect timeout", fmt::format("no Connect within {} s", config.connectTimeoutSeconds));
      }
    }
    // What other hosts changed in lobbies that have peers here.
    for (const auto& [appKey, list] : directory->TakeChanges(host)) {
      // A plain find, because LobbyOf would create a lobby for an app key that nobody on this host
      // uses.
      auto l = lobbies.find(appKey);
      if (l != lobbies.end()) MarkLobby(*l->second, list);
    }
    // Only lobbies that changed do any work.
    for (size_t i = 0; i < dueLobbies.size();) {
      Lobby& l = *dueLobbies[i];
      // A push waits for both times. With a delay of 0.2 s and a refresh of 1 s, a change at 10.0
      // after a push at 9.5 goes out at the first Tick from 10.5 on.
      if (now - l.changedAt >= config.lobbyChangeDelay && now - l.lastPush >= config.lobbyRefreshSeconds) {
        // The last lobby moves into this place and i stays, so that one is tested next.
        dueLobbies[i] = dueLobbies.back();
        dueLobbies.pop_back();
        l.due = false;
        PushLobby(l);
      } else {
        ++i;
      }
    }
    // A skipped list is sent once the queue has drained to half the limit that held it back: with
    // a limit of 64000 bytes, skipping starts above 64000 and ends at 32000. The gap keeps a peer
    // near the limit from going in and out all the time. Peers that are gone or now in a room are
    // just taken off.
    for (auto it = staleLists.begin(); it != staleLists.end();) {
      auto p = peers.find(*it);
      if (p == peers.end() || !p->second.lobby || p->second.room) {
        it = staleLists.erase(it);
      } else if (sink.QueuedBytes(*it) <= config.limits.maxQueuedBytesForLists / 2) {
        it = staleLists.erase(it);
        SendList(p->second);
      } else {
        ++it;
      }
    }
    DropSlow();
    Summarise();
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
    // A maxPlayers of 0 or less means the server's cap. With a cap of 20, 0 gives 20, 50 gives 20
    // and 4 gives 4.
    int32_t cap = config.limits.maxPlayersPerRoom;
    return r.options.maxPlayers > 0 ? std::min(r.options.maxPlayers, cap) : cap;
  }
  // What writes and instantiations may fill: the snapshot bound less room for every player's
  // record, since joining itself is never refused for size.
  size_t SnapshotBudget(const Room& r) const {
    // MemberBytes counts a player without properties as the nickname plus 21, so 24 on top of the
    // longest name covers it. For 10 places and 64-byte names, 10 * 88 = 880 bytes are held back.
    // A bound no larger than the reserve gives 0, where a plain subtraction could wrap.
    const size_t reserve = size_t(Capacity(r)) * (config.limits.maxNameBytes + 24);
    return config.limits.maxSnapshotBytes > reserve ? config.limits.maxSnapshotBytes - reserve : 0;
  }
  bool SnapshotFits(const Room& r, size_t removed, size_t added) const {
    // A change that does not grow the room passes even over budget, so a full room can still be
    // cut down. Otherwise the new total is tested: 900 held, 100 removed and 150 added gives 950.
    // The min keeps the unsigned subtraction from wrapping.
    return added <= removed || r.snapshotBytes - std::min(removed, r.snapshotBytes) + added <= SnapshotBudget(r);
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
    // The bytes come off before the erase, while the member's name and table can still be read.
    if (Member* m = FindMember(r, actor))
      r.snapshotBytes -= std::min(r.snapshotBytes, MemberBytes(m->nickname, m->properties));
    r.members.erase(actor);
    PeerLog(&p, LogLevel::Info,
            fmt::format("actor {} ({}) left room \"{}\"{}", actor, Esc(p.nickname), Esc(r.name),
                        timedOut ? " (timed out)" : ""));
    if (r.members.empty()) {
      PeerLog(&p, LogLevel::Info, fmt::format("room \"{}\" closed", Esc(r.name)));
      // rooms.erase destroys r, so the lobby reference is taken out first and everything that
      // reads r stands before that call.
      Lobby& l = *r.lobby;
      MarkLobby(l, true);
      directory->Closed(r.appKey, r.name, host);
      l.rooms.erase(r.serial);
      rooms.erase({r.appKey, r.name});
      // The leaving peer still counts in online at this point, so its lobby survives until Forget
      // has lowered the count.
      ReleaseLobbyIfUnused(l);
      return;
    }
    RoomChanged(r);
    if (r.options.cleanupCacheOnLeave) {
      // The ids are collected before the cache is pruned. Destroyed carries actor 0 because no
      // player asked for these removals.
      std::vector<int32_t> gone;
      for (const auto& v : r.cache)
        if (v.owner == actor) {
          gone.push_back(v.viewId);
          r.snapshotBytes -= std::min(r.snapshotBytes, ViewBytes(v));
        }
      std::erase_if(r.cache, [&](const Instantiated& v) { return v.owner == actor; });
      for (int32_t id : gone) Broadcast(r, Destroyed{id, 0});
    }
    Broadcast(r, PlayerLeft{actor, timedOut});
    if (r.master == actor) {
      // The map is in actor order, so the role goes to the member longest in the room: if 2 leaves
      // and 3 and 5 remain, 3 takes over.
      r.master = r.members.begin()->first;
      Broadcast(r, MasterSwitched{r.master, actor});
    }
  }

  // Takes back what Connect and JoinOrCreate registered, the room first because leaving it still
  // needs the lobby. The Peer itself stays for the caller to erase. For a peer that has not passed
  // Connect it changes nothing.
  void Forget(Peer& p, bool timedOut) {
    Lobby* l = p.lobby;
    if (p.room) LeaveRoom(p, timedOut);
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

  // ---- handlers ---------------------------------------------------------------------------

  void Handle(Peer& p, Connect& m) {
    if (p.hello) return Drop(p.id, "Connect sent twice");
    // Nothing is registered for the peer at this stage, so it is erased without Forget. p is dead
    // after that, which is why each use of fail returns at once.
    auto fail = [&](ConnectFailure code, const std::string& reason) {
      PeerLog(&p, LogLevel::Info, fmt::format("peer {} connect failed: {}", p.id, reason));
      intervalRefused.Add("Connect");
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
    // AddPeer counts the peer, so it is the last check; a failure after it would leave the count
    // raised.
    if (!directory->AddPeer(AppKey(m.appId, m.gameVersion), host))
      return fail(ConnectFailure::ServerFull, "server full");
    p.hello = true;
    p.appId = std::move(m.appId);
    p.gameVersion = std::move(m.gameVersion);
    p.appKey = AppKey(p.appId, p.gameVersion);
    p.nickname = std::move(m.nickname);
    Lobby& l = LobbyOf(p.appKey);
    p.lobby = &l;
    ++l.online;
    l.waiting.insert(p.id);
    PeerLog(&p, LogLevel::Debug,
            fmt::format("peer {} connected as \"{}\" (version \"{}\")", p.id, Esc(p.nickname), Esc(p.gameVersion)));
    SendTo(p, Connected{now, config.region});
    // Marking first makes CountBytes fetch counts that include this peer. The others in the lobby
    // hear of it with the next push.
    MarkLobby(l, false);
    SendLobby(p);
  }

  void Handle(Peer& p, SetNickname& m) {
    if (!NameOk(m.nickname, true)) return Refuse(p, ClientOp::SetNickname, Refusal::LimitExceeded, "nickname too long");
    p.nickname = std::move(m.nickname);
  }

  void Handle(Peer& p, JoinOrCreate& m) {
    auto fail = [&](JoinFailure code, bool creating, const std::string& reason) {
      PeerLog(&p, LogLevel::Info, fmt::format("peer {} could not join \"{}\": {}", p.id, Esc(m.roomName), reason));
      intervalRefused.Add("JoinOrCreate");
      SendTo(p, JoinFailed{code, creating, reason});
    };
    if (p.room) return fail(JoinFailure::AlreadyInRoom, false, "already in a room");
    const RoomOptions& o = m.options;
    if (!NameOk(m.roomName)) return fail(JoinFailure::InvalidOptions, m.create, "bad room name");
    auto key = std::make_pair(p.appKey, m.roomName);
    // A room on this host is joined without asking the directory, and the options in the message
    // then play no part.
    auto it = rooms.find(key);
    Room* room = nullptr;
    bool created = false;
    if (it != rooms.end()) {
      room = it->second.get();
      if (!room->options.open) return fail(JoinFailure::Closed, false, "room is closed");
      if (int32_t(room->members.size()) >= Capacity(*room)) return fail(JoinFailure::Full, false, "room is full");
    } else {
      bool lobbyKeysOk = o.lobbyProperties.size() <= config.limits.maxPropertiesPerTable &&
                         std::all_of(o.lobbyProperties.begin(), o.lobbyProperties.end(), [&](const std::string& k) {
                           return !k.empty() && k.size() <= config.limits.maxKeyBytes;
                         });
      // Checked before Place, because Place reserves the name and a slot when create is set, and a
      // bad request must not hold either.
      if (m.create && (o.maxPlayers < 0 || o.maxPlayers > 255 || !TableOk(o.customProperties) || !lobbyKeysOk ||
                       !AllFinite(o.customProperties)))
        return fail(JoinFailure::InvalidOptions, true, "bad room options");
      // The directory knows every host's rooms and places new ones.
      const RoomDirectory::Placement place = directory->Place(p.appKey, m.roomName, host, m.create);
      using Kind = RoomDirectory::Placement::Kind;
      if (place.kind == Kind::NotFound) return fail(JoinFailure::NotFound, false, "no such room");
      if (place.kind == Kind::Full) return fail(JoinFailure::ServerFull, true, "server has no room for more rooms");
      if (place.kind == Kind::Elsewhere) {
        ++stats.redirects;
        PeerLog(&p, LogLevel::Debug,
                fmt::format("peer {} sent to host {} for room \"{}\"", p.id, place.host, Esc(m.roomName)));
        // The peer stays connected here and in this lobby. Moving to the other port is up to the
        // client, and a room just reserved there lapses if its creator does not come.
        return SendTo(p, Redirected{m.roomName, directory->Port(place.host)});
      }
      if (!m.create) return fail(JoinFailure::NotFound, false, "no such room");
      auto r = std::make_unique<Room>();
      r->appKey = p.appKey;
      r->appId = p.appId;
      r->gameVersion = p.gameVersion;
      r->name = m.roomName;
      r->lobby = p.lobby;
      r->options = o;
      r->options.customProperties.clear();
      r->listed.insert(o.lobbyProperties.begin(), o.lobbyProperties.end());
      // Null stands for an absent key, so it is not stored; SetProperties treats it the same way.
      for (const auto& [k, v] : o.customProperties)
        if (!std::holds_alternative<Null>(v)) r->properties.emplace(k, v);
      r->snapshotBytes = 256 + r->name.size() + TableBytes(r->properties);
      for (const auto& k : o.lobbyProperties) r->snapshotBytes += k.size() + 5;
      // The lobby's map needs the serial, so the directory comes first. The entry still shows 0
      // players; RoomChanged below brings it up to date with the joiner.
      r->serial = directory->Created(r->appKey, host, ListingOf(*r));
      room = r.get();
      p.lobby->rooms.emplace(room->serial, room);
      rooms.emplace(key, std::move(r));
      created = true;
      PeerLog(&p, LogLevel::Info, fmt::format("room \"{}\" created by peer {}", Esc(m.roomName), p.id));
    }
    const int32_t actor = room->nextActor++;
    room->members[actor] = Member{&p, p.nickname, {}};
    room->snapshotBytes += MemberBytes(p.nickname, {});
    // Only the first member of a new room finds 0 here; LeaveRoom and SetMaster handle later
    // changes.
    if (room->master == 0) room->master = actor;
    p.room = room;
    p.actor = actor;
    p.lobby->waiting.erase(p.id);
    staleLists.erase(p.id);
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
    j.properties = room->properties;
    for (const auto& [a, mem] : room->members) j.players.push_back(PlayerInfo{a, mem.nickname, mem.properties});
    j.instantiations = room->cache;
    j.serverTime = now;
    // The joiner gets the whole state, itself included, and the others only the new player. Both
    // are sent within one handler, so no other event can fall between the snapshot and the
    // messages that build on it.
    SendTo(p, std::move(j));
    Broadcast(*room, PlayerJoined{PlayerInfo{actor, p.nickname, {}}}, p.id);
    PeerLog(&p, LogLevel::Info,
            fmt::format("actor {} ({}) joined room \"{}\"", actor, Esc(p.nickname), Esc(room->name)));
  }

  void Handle(Peer& p, Leave&) {
    if (!p.room) return Refuse(p, ClientOp::Leave, Refusal::NotInRoom, "not in a room");
    LeaveRoom(p, false);
    SendTo(p, Left{});
    // Only now does the peer count as waiting again. It is brought up to date at once instead of
    // at the next push, with Left queued ahead of the lobby messages.
    p.lobby->waiting.insert(p.id);
    SendLobby(p);
  }

  // Checks everything before it writes anything, so a refused request leaves the table as it was.
  // Who may write comes first, then sizes and values, then the expected values, and last the
  // limits as they would be after the change.
  void Handle(Peer& p, SetProperties& m) {
    if (!p.room) return Refuse(p, ClientOp::SetProperties, Refusal::NotInRoom, "not in a room");
    Room& r = *p.room;
    const bool isMaster = p.actor == r.master;
    Table* table = nullptr;
    if (m.actor == kRoomActor) {
      // One key outside sharedKeys makes the whole request the master's alone. all_of is true for
      // an empty table, so a request with no changes passes here for any member and ends after the
      // expected values are checked.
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
    if (!AllFinite(m.changes) || !AllFinite(m.expected))
      return Refuse(p, ClientOp::SetProperties, Refusal::BadValue, "a value is not a finite number");
    // Compare and set: every expected value must match or nothing is written, and Null asks for
    // the key to be absent. If two players both expect a shared key "seat" to be absent and write
    // it, they are handled in turn: the first succeeds and the second gets ExpectationFailed.
    for (const auto& [k, want] : m.expected) {
      auto have = table->find(k);
      bool match =
          std::holds_alternative<Null>(want) ? have == table->end() : have != table->end() && have->second == want;
      if (!match)
        return Refuse(p, ClientOp::SetProperties, Refusal::ExpectationFailed,
                      fmt::format("\"{}\" does not hold the expected value", k));
    }
    if (m.changes.empty()) return;
    size_t removed = 0, added = 0, keys = table->size();
    // Works out the result without touching the table. With {a, b} stored and changes of b to Null
    // and c to 1, keys starts and ends at 2, removed holds the old b and added the new c.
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
    if (!SnapshotFits(r, removed, added))
      return Refuse(p, ClientOp::SetProperties, Refusal::RoomTooLarge,
                    fmt::format("the room would outgrow its {} byte snapshot", config.limits.maxSnapshotBytes));
    bool listedChanged = false;
    for (const auto& [k, v] : m.changes) {
      if (m.actor == kRoomActor && r.listed.count(k)) listedChanged = true;
      if (std::holds_alternative<Null>(v))
        table->erase(k);
      else
        (*table)[k] = v;
    }
    r.snapshotBytes = r.snapshotBytes - std::min(removed, r.snapshotBytes) + added;
    // The sender gets this one too. m.changes is moved from here, so nothing below may read it,
    // and listedChanged was worked out earlier.
    Broadcast(r, PropertiesChanged{m.actor, p.actor, std::move(m.changes)});
    if (listedChanged) RoomChanged(r);
  }

  void Handle(Peer& p, SetMaster& m) {
    if (!p.room) return Refuse(p, ClientOp::SetMaster, Refusal::NotInRoom, "not in a room");
    Room& r = *p.room;
    if (p.actor != r.master)
      return Refuse(p, ClientOp::SetMaster, Refusal::NotMaster, "only the master may hand the role on", true);
    if (!FindMember(r, m.actor))
      return Refuse(p, ClientOp::SetMaster, Refusal::NoSuchPlayer, fmt::format("no player {} in the room", m.actor));
    // Handing the role to its present holder is accepted without a broadcast, since nothing
    // changes.
    if (m.actor == r.master) return;
    const int32_t previous = r.master;
    r.master = m.actor;
    Broadcast(r, MasterSwitched{r.master, previous});
  }

  void Handle(Peer& p, Instantiate& m) {
    if (!p.room) return Refuse(p, ClientOp::Instantiate, Refusal::NotInRoom, "not in a room");
    Room& r = *p.room;
    // Each actor owns the numbers just above actor * kViewsPerOwner. If that constant were 1000,
    // player 3 could use 3001 to 3999, while 3000 fails the remainder test.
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
    if (!AllFinite(m.data))
      return Refuse(p, ClientOp::Instantiate, Refusal::BadValue, "creation data holds a number that is not finite");
    Instantiated ev{m.viewId, p.actor, std::move(m.templateName), m.position, m.rotation, std::move(m.data), now};
    const size_t bytes = ViewBytes(ev);
    if (!SnapshotFits(r, 0, bytes))
      return Refuse(p, ClientOp::Instantiate, Refusal::RoomTooLarge,
                    fmt::format("the room would outgrow its {} byte snapshot", config.limits.maxSnapshotBytes));
    r.snapshotBytes += bytes;
    r.cache.push_back(std::move(ev));
    Broadcast(r, r.cache.back(), p.id);
  }

  void Handle(Peer& p, Destroy& m) {
    if (!p.room) return Refuse(p, ClientOp::Destroy, Refusal::NotInRoom, "not in a room");
    Room& r = *p.room;
    Instantiated* v = FindView(r, m.viewId);
    if (!v) return Refuse(p, ClientOp::Destroy, Refusal::BadView, fmt::format("no view {}", m.viewId));
    // The master may destroy other players' views as well, which also covers those left behind by
    // leavers when the room keeps them.
    if (v->owner != p.actor && p.actor != r.master)
      return Refuse(p, ClientOp::Destroy, Refusal::NotMaster,
                    fmt::format("view {} belongs to player {}", m.viewId, v->owner), true);
    // The size is read while v still points at the entry; the erase that follows ends the use of
    // that pointer.
    r.snapshotBytes -= std::min(r.snapshotBytes, ViewBytes(*v));
    std::erase_if(r.cache, [&](const Instantiated& x) { return x.viewId == m.viewId; });
    Broadcast(r, Destroyed{m.viewId, p.actor}, p.id);
  }

  void Handle(Peer& p, RpcCall& m) {
    if (!p.room) return Refuse(p, ClientOp::Rpc, Refusal::NotInRoom, "not in a room");
    Room& r = *p.room;
    if (!NameOk(m.method) || !ListOk(m.params))
      return Refuse(p, ClientOp::Rpc, Refusal::LimitExceeded, "method name or parameters too large");
    if (!AllFinite(m.params)) return Refuse(p, ClientOp::Rpc, Refusal::BadValue, "a parameter is not a finite number");
    // A call for a view that has just gone is dropped quietly: the race is normal.
    if (!IsSceneView(m.viewId) && !FindView(r, m.viewId)) {
      PeerLog(&p, LogLevel::Debug, fmt::format("dropped {} for missing view {}", Esc(m.method), m.viewId));
      return;
    }
    // Relayed but not stored, so a player who joins later does not receive it.
    Broadcast(r, RpcRelayed{p.actor, m.viewId, std::move(m.method), std::move(m.params), now}, p.id);
  }

  void Handle(Peer& p, StreamUpdate& m) {
    if (!p.room || !ListOk(m.values)) return;
    // Unreliable anyway: a record with a number that is not finite is dropped, not refused.
    if (!AllFinite(m.values)) {
      ++stats.streamsDropped;
      return;
    }
    Room& r = *p.room;
    // The master controls scene views, and an instantiated view belongs to its owner. A view that
    // is no longer in the cache counts as not controlled.
    bool controls = IsSceneView(m.viewId) ? p.actor == r.master : [&] {
      Instantiated* v = FindView(r, m.viewId);
      return v && v->owner == p.actor;
    }();
    // Streams race with master switches and destroys; a stale one is dropped, not refused.
    if (!controls) return;
    Broadcast(r, StreamRelayed{p.actor, m.viewId, m.sequence, m.sendTime, std::move(m.values)}, p.id,
              Channel::Unreliable);
  }

  void Handle(Peer& p, Ping& m, Channel channel) { SendTo(p, Pong{m.clientTime, now}, channel); }

  // One packet: one or more whole messages, each counted, checked and handled in order.
  void Receive(PeerId id, Channel channel, std::span<const uint8_t> bytes) {
    auto it = peers.find(id);
    if (it == peers.end()) return;
    Peer& p = it->second;
    stats.bytesIn += bytes.size();
    // A fixed window, not a sliding one: it opens with the first packet at least a second after
    // the last one opened. Packets at 5.0 and 5.9 share a window, and one at 6.0 starts the next.
    if (now - p.windowStart >= 1.0) {
      p.windowStart = now;
      p.windowMessages = 0;
      p.windowBytes = 0;
    }
    p.windowBytes += bytes.size();
    if (p.windowBytes > config.limits.maxBytesPerSecond)
      return Drop(id, "flood", fmt::format("more than {} bytes in one second", config.limits.maxBytesPerSecond));
    if (bytes.size() > config.limits.maxMessageBytes)
      return Drop(id, "oversized message",
                  fmt::format("{} bytes (limit {})", bytes.size(), config.limits.maxMessageBytes));
    if (bytes.empty()) return Drop(id, "malformed message", "empty packet");
    size_t offset = 0;
    while (offset < bytes.size()) {
      ++stats.messagesIn;
      // Counted per message and not per packet, so packing many into one does not get round the
      // limit.
      if (++p.windowMessages > config.limits.maxMessagesPerSecond)
        return Drop(id, "flood",
                    fmt::format("more than {} messages in one second", config.limits.maxMessagesPerSecond));
      auto decoded = DecodeClientMessageAt(bytes, offset, decodeLimits);
      if (!decoded) return Drop(id, "malformed message", decoded.error);
      ClientMessage& message = *decoded.message;
      if (!p.hello && !std::holds_alternative<Connect>(message) && !std::holds_alternative<Ping>(message))
        return Drop(id, "operation before Connect");
      std::visit(
          [&](auto& m) {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, Ping>)
              Handle(p, m, channel);
            else
              Handle(p, m);
          },
          message);
      // A handler can erase the peer, as a failed or repeated Connect does, and p then dangles. So
      // the test goes by id, and the rest of the packet is left unread.
      if (!peers.count(id)) return;  // the handler let it go
    }
  }
};

RoomServer::RoomServer(ServerConfig config, PeerSink& sink, ServerLog log, std::shared_ptr<RoomDirectory> directory,
                       size_t host)
    : impl_(std::make_unique<Impl>(std::move(config), sink, std::move(log), std::move(directory), host)) {}

RoomServer::~RoomServer() = default;

void RoomServer::PeerConnected(PeerId peer, double now) {
  impl_->now = std::max(impl_->now, now);
  // A zero or repeated id is ignored; 0 is what Broadcast uses for nobody.
  if (peer == 0 || impl_->peers.count(peer)) return;
  Peer p;
  p.id = peer;
  p.windowStart = impl_->now;
  impl_->peers.emplace(peer, std::move(p));
  impl_->handshakes.emplace_back(impl_->now + impl_->config.connectTimeoutSeconds, peer);
}

void RoomServer::PeerDisconnected(PeerId peer, DisconnectCause cause, double now) {
  impl_->now = std::max(impl_->now, now);
  auto it = impl_->peers.find(peer);
  if (it == impl_->peers.end()) return;
  // The transport reported this peer gone, so it gets no Disconnected message and no sink.Drop.
  // Its leave broadcast can still mark others slow, hence the DropSlow at the end.
  impl_->Forget(it->second, cause == DisconnectCause::TimedOut);
  if (cause == DisconnectCause::TimedOut)
    impl_->PeerLog(&it->second, LogLevel::Info, fmt::format("peer {} timed out", peer));
  impl_->peers.erase(it);
  impl_->staleLists.erase(peer);
  impl_->DropSlow();
}

void RoomServer::Receive(PeerId peer, Channel channel, std::span<const uint8_t> bytes, double now) {
  impl_->now = std::max(impl_->now, now);
  impl_->Receive(peer, channel, bytes);
  impl_->DropSlow();
}

void RoomServer::Tick(double now) { impl_->Tick(now); }

void RoomServer::DisconnectAll(const std::string& reason) {
  // The ids are copied because the loop erases from peers, and sorted because unordered_map has no
  // fixed order. Peers later in the order still receive the leave messages of earlier ones.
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
  impl_->slowPeers.clear();
  impl_->staleLists.clear();
}

ServerStats RoomServer::Stats() const {
  // The counters add up over the server's life, while the three sizes are read now. peers includes
  // connections that have not passed Connect.
  ServerStats s = impl_->stats;
  s.peers = impl_->peers.size();
  s.rooms = impl_->rooms.size();
  s.lobbies = impl_->lobbies.size();
  return s;
}

std::vector<RoomSnapshot> RoomServer::Rooms() const {
  std::vector<const Room*> list;
  for (const auto& [key, r] : impl_->rooms) list.push_back(r.get());
  // The map is ordered by app key and name, so the serials are needed to list rooms in creation
  // order.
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
