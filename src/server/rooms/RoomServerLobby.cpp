// The lobby: lobbies by app key, their counts and room lists, and the periodic tick that pushes
// what changed.
#include <fmt/format.h>

#include <algorithm>

#include "protocol/rooms/Codec.hpp"
#include "server/rooms/RoomServerImpl.hpp"

namespace server::rooms {

using namespace protocol::rooms;

RoomServer::Impl::Lobby& RoomServer::Impl::LobbyOf(const std::string& appKey) {
  auto& slot = lobbies[appKey];
  if (!slot)
    slot = std::make_unique<Lobby>(appKey, ListPaging{config.limits.maxListedRooms, config.limits.maxRoomListBytes});
  return *slot;
}

void RoomServer::Impl::MarkLobby(Lobby& l, bool list) {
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
void RoomServer::Impl::ReleaseLobbyIfUnused(Lobby& l) {
  if (l.online > 0 || !l.rooms.empty()) return;
  std::erase(dueLobbies, &l);
  lobbies.erase(l.appKey);
}

// A room's entry in the lobby list, its listed properties cut to their bound.
RoomInfo RoomServer::Impl::ListingOf(const Room& r) const {
  return ListedEntry(r.name, int32_t(r.members.size()), r.options.maxPlayers, r.options.open, r.options.visible,
                     r.properties, r.options.lobbyProperties, config.limits.maxListedPropertyBytes);
}

// A room's list entry changed: every host's lobby of its app key hears of it.
void RoomServer::Impl::RoomChanged(Room& r) {
  directory->Update(r.appKey, host, ListingOf(r));
  MarkLobby(*r.lobby, true);
}

// The list holds the visible rooms of every host.
void RoomServer::Impl::RefreshList(Lobby& l) {
  if (!l.listChanged) return;
  std::vector<std::pair<uint64_t, RoomInfo>> listed = directory->Listing(l.appKey);
  std::erase_if(listed, [](const auto& entry) { return !entry.second.visible; });
  l.list.Sync(std::move(listed));
  l.listChanged = false;
}

// What the peer's list lacks, as one update of one or more pages, sent a page at a time while the
// peer and the host have room for it (a new lobby peer's whole list too); Tick sends the rest as
// the peer drains. An update once started is finished, in a room or not, so that the client's
// pages add up.
void RoomServer::Impl::SendList(Peer& p) {
  for (;;) {
    if (!p.pages) {
      // A lobby peer is brought up to date; one that went into a room has finished its update.
      if (!p.lobby || p.room) return;
      Lobby& l = *p.lobby;
      RefreshList(l);
      p.pages = l.list.UpdateFrom(p.listVersion);
      if (!p.pages) return;
      p.nextPage = 0;
      p.pagesVersion = l.list.Version();
    }
    while (p.nextPage < p.pages->size() && ListPageFits(p)) SendBytes(p, Channel::Reliable, (*p.pages)[p.nextPage++]);
    if (p.nextPage < p.pages->size()) {
      staleLists.insert(p.id);
      return;
    }
    p.listVersion = p.pagesVersion;
    p.pages.reset();
  }
}

bool RoomServer::Impl::ListPageFits(const Peer& p) const {
  return !p.slow && peerLimits.ListsResume(sink.QueuedBytes(p.id)) && QueuedTotal() <= queueShare / 2;
}

const std::vector<uint8_t>& RoomServer::Impl::CountBytes(Lobby& l) {
  if (!l.countsChanged && !l.countBytes.empty()) return l.countBytes;
  l.countBytes.clear();
  const RoomDirectory::Counts counts = directory->CountsOf(l.appKey);
  EncodeAppend(ServerMessage(LobbyStats{counts.online, counts.rooms}), l.countBytes);
  l.countsChanged = false;
  return l.countBytes;
}

// Counts and list update to one lobby peer; a peer that has not taken what it was sent skips
// the list (it catches up with one update once it has drained).
void RoomServer::Impl::SendLobby(Peer& p) {
  Lobby& l = *p.lobby;
  SendBytes(p, Channel::Reliable, CountBytes(l));
  RefreshList(l);
  if (p.pages) {  // the update under way goes on from Tick; what changed since waits for it
    if (p.pagesVersion != l.list.Version()) ++stats.listsSkipped;
    return;
  }
  if (p.listVersion == l.list.Version()) return;
  if (peerLimits.HoldsLists(sink.QueuedBytes(p.id)) || QueuedTotal() > queueShare / 2) {
    ++stats.listsSkipped;
    staleLists.insert(p.id);
    return;
  }
  staleLists.erase(p.id);
  SendList(p);
}

void RoomServer::Impl::PushLobby(Lobby& l) {
  for (PeerId id : l.waiting) {
    auto it = peers.find(id);
    if (it != peers.end()) SendLobby(it->second);
  }
  l.lastPush = now;
}

void RoomServer::Impl::Tick(double t) {
  now = std::max(now, t);
  // Peers that never finished Connect.
  while (!handshakes.empty() && handshakes.front().first <= now) {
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
    auto l = lobbies.find(appKey);
    if (l != lobbies.end()) MarkLobby(*l->second, list);
  }
  // Only lobbies that changed do any work.
  for (size_t i = 0; i < dueLobbies.size();) {
    Lobby& l = *dueLobbies[i];
    if (now - l.changedAt >= config.lobbyChangeDelay && now - l.lastPush >= config.lobbyRefreshSeconds) {
      dueLobbies[i] = dueLobbies.back();
      dueLobbies.pop_back();
      l.due = false;
      PushLobby(l);
    } else {
      ++i;
    }
  }
  for (auto it = staleLists.begin(); it != staleLists.end();) {
    auto p = peers.find(*it);
    if (p == peers.end() || (!p->second.pages && (!p->second.lobby || p->second.room))) {
      it = staleLists.erase(it);
    } else if (ListPageFits(p->second)) {
      it = staleLists.erase(it);
      SendList(p->second);  // lists it again while pages are left
    } else {
      ++it;
    }
  }
  ReplaceSilentMasters();
  DropSlow();
  Summarise();
}

}  // namespace server::rooms
