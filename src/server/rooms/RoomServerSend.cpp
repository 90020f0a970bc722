// Sending: every message to a peer passes its outgoing budget; refusals and drops.
#include <fmt/format.h>

#include "protocol/rooms/Codec.hpp"
#include "server/rooms/RoomServerImpl.hpp"

namespace server::rooms {

using namespace protocol::rooms;

void RoomServer::Impl::SendBytes(Peer& p, Channel channel, std::span<const uint8_t> bytes) {
  if (p.slow) return;
  ++stats.messagesOut;
  stats.bytesOut += bytes.size();
  const size_t queued = sink.Send(p.id, channel, bytes);
  if (peerLimits.OverQueue(queued)) {
    p.slow = true;
    slowPeers.push_back(p.id);
  }
}
void RoomServer::Impl::SendTo(Peer& p, const ServerMessage& m, Channel channel) {
  sendBuf.clear();
  EncodeAppend(m, sendBuf);
  SendBytes(p, channel, sendBuf);
}
// Encoded once for every recipient.
void RoomServer::Impl::Broadcast(const Room& room, const ServerMessage& m, PeerId except, Channel channel) {
  broadcastBuf.clear();
  EncodeAppend(m, broadcastBuf);
  for (const auto& [actor, member] : room.members)
    if (member.peer->id != except) SendBytes(*member.peer, channel, broadcastBuf);
}
void RoomServer::Impl::Refuse(Peer& p, ClientOp request, Refusal code, const std::string& reason, bool warn) {
  ++stats.refused;
  intervalRefused.Add(RefusalName(code));
  PeerLog(&p, warn ? LogLevel::Warn : LogLevel::Info,
          fmt::format("refused {} from peer {} (actor {}{}{}): {}", OpName(request), p.id, p.actor,
                      p.room ? " in room " : "", p.room ? "\"" + Esc(p.room->name) + "\"" : "",
                      EscapeClientText(reason, 4 * config.log.maxClientTextBytes)));
  SendTo(p, Refused{request, code, reason});
}

// Disconnects a peer for what it sent or for not keeping up; everyone else carries on.
void RoomServer::Impl::Drop(PeerId id, const std::string& kind, const std::string& detail) {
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
  sink.Drop(id, reason);
}

// Peers that went past their outgoing budget while a message was being handed out.
void RoomServer::Impl::DropSlow() {
  while (!slowPeers.empty()) {
    PeerId id = slowPeers.back();
    slowPeers.pop_back();
    ++stats.slowPeersDropped;
    const LimitBreach over = peerLimits.TooSlow();
    Drop(id, over.kind, over.detail);
  }
}

}  // namespace server::rooms
