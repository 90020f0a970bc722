// Sending: every message to a peer passes its outgoing budget; refusals and drops.
#include <fmt/format.h>

#include <algorithm>

#include "protocol/rooms/Codec.hpp"
#include "server/rooms/RoomServerImpl.hpp"

namespace server::rooms {

using namespace protocol::rooms;

// Every message passes the peer's own budget and the host's share of the process budget: past
// the share a stream record is shed, and for anything else the peers holding the most make room.
void RoomServer::Impl::SendBytes(Peer& p, Channel channel, std::span<const uint8_t> bytes) {
  if (p.slow) return;
  if (QueuedTotal() + bytes.size() > queueShare) {
    if (channel == Channel::Unreliable) {
      ++stats.messagesShed;
      return;
    }
    ShedHeaviest(bytes.size());
    if (p.slow) return;
  }
  ++stats.messagesOut;
  stats.bytesOut += bytes.size();
  const size_t queued = sink.Send(p.id, channel, bytes);
  if (peerLimits.OverQueue(queued)) MarkSlow(p);
}

void RoomServer::Impl::MarkSlow(Peer& p) {
  if (p.slow) return;
  p.slow = true;
  releasing += sink.QueuedBytes(p.id);
  slowPeers.push_back(p.id);
}

size_t RoomServer::Impl::QueuedTotal() const {
  const size_t total = sink.TotalQueuedBytes();
  return total > releasing ? total - releasing : 0;
}

void RoomServer::Impl::ShedHeaviest(size_t bytes) {
  std::vector<std::pair<size_t, Peer*>> heavy;
  heavy.reserve(peers.size());
  for (auto& [id, peer] : peers)
    if (!peer.slow) heavy.emplace_back(sink.QueuedBytes(id), &peer);
  std::sort(heavy.begin(), heavy.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& [queued, peer] : heavy) {
    if (QueuedTotal() + bytes <= queueShare || queued == 0) break;
    PeerLog(
        peer, LogLevel::Warn,
        fmt::format("peer {} holds {} of the {} bytes the server may queue; cut off", peer->id, queued, queueShare));
    peer->shed = true;
    MarkSlow(*peer);
  }
}
void RoomServer::Impl::SendTo(Peer& p, const ServerMessage& m, Channel channel) {
  sendBuf.clear();
  EncodeAppend(m, sendBuf);
  SendBytes(p, channel, sendBuf);
}
bool RoomServer::Impl::RoomBusy(Room& r) {
  if (now - r.windowStart >= 1.0) {
    r.windowStart = now;
    r.windowBytes = 0;
  }
  return r.windowBytes >= config.limits.maxRoomBytesPerSecond;
}

// Encoded once for every recipient; every copy counts against the room's fan-out.
void RoomServer::Impl::Broadcast(Room& room, const ServerMessage& m, PeerId except, Channel channel) {
  broadcastBuf.clear();
  EncodeAppend(m, broadcastBuf);
  RoomBusy(room);  // starts a new second when one is due
  for (const auto& [actor, member] : room.members)
    if (member.peer->id != except) {
      room.windowBytes += broadcastBuf.size();
      SendBytes(*member.peer, channel, broadcastBuf);
    }
}
void RoomServer::Impl::Refuse(Peer& p, ClientOp request, Refusal code, const std::string& reason, bool warn) {
  ++stats.refused;
  intervalRefused.Add(RefusalName(code));
  ++stats.refusals[RefusalName(code)];
  PeerLog(&p, warn ? LogLevel::Warn : LogLevel::Info,
          fmt::format("refused {} from peer {} (actor {}{}{}): {}", OpName(request), p.id, p.actor,
                      p.room ? " in room " : "", p.room ? "\"" + Esc(p.room->name) + "\"" : "",
                      EscapeClientText(reason, 4 * config.log.maxClientTextBytes)));
  SendTo(p, Refused{request, code, reason});
}

// Disconnects a peer for what it sent or for not keeping up; everyone else carries on.
void RoomServer::Impl::Drop(PeerId id, const std::string& kind, const std::string& detail, bool cutOff) {
  auto it = peers.find(id);
  if (it == peers.end()) return;
  const std::string reason = detail.empty() ? kind : kind + ": " + detail;
  PeerLog(&it->second, LogLevel::Warn, fmt::format("peer {} disconnected: {}", id, reason));
  ++stats.peersDropped;
  intervalDropped.Add(kind);
  SendTo(it->second, Disconnected{reason});
  Forget(it->second, false);
  peers.erase(id);
  staleLists.erase(id);
  if (cutOff)
    sink.CutOff(id, reason);
  else
    sink.Drop(id, reason);
}

// Peers that went past their outgoing budget while a message was being handed out.
void RoomServer::Impl::DropSlow() {
  while (!slowPeers.empty()) {
    PeerId id = slowPeers.back();
    slowPeers.pop_back();
    auto it = peers.find(id);
    if (it == peers.end()) continue;
    ++stats.slowPeersDropped;
    const LimitBreach over =
        it->second.shed ? LimitBreach{"too slow", "the server's queue budget is taken"} : peerLimits.TooSlow();
    Drop(id, over.kind, over.detail, true);
  }
  releasing = 0;
}

}  // namespace server::rooms
