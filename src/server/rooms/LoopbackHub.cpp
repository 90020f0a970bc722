/*
 * Runs a room server against in-memory pipes in place of a network. Each pipe is shared by the hub
 * and one client link: the link queues packets upward, and Tick hands the due ones to the server,
 * queues its answers downward and moves those due into the link's inbox. Peer ids exist only on
 * the server side, from the arrival of an Open until the connection closes, times out or loses its
 * link. Nothing moves between Ticks, so the caller's steps decide when packets arrive.
 */
#include "server/rooms/LoopbackHub.hpp"

#include <algorithm>
#include <unordered_map>

#include "server/rooms/LoopbackLink.hpp"
#include "server/rooms/LoopbackPipe.hpp"

namespace server::rooms {

using protocol::rooms::Channel;
using protocol::rooms::LinkEvent;

struct LoopbackHub::Impl final : PeerSink {
  std::shared_ptr<LoopbackClock> clock = std::make_shared<LoopbackClock>();
  uint64_t seed;
  RoomServer server;
  std::vector<std::shared_ptr<LoopbackPipe>> pipes;
  // Raw pointers into `pipes`: a peer's entry must be erased before its pipe is released.
  std::unordered_map<PeerId, LoopbackPipe*> byPeer;
  PeerId nextPeer = 1;
  uint64_t linksMade = 0;

  Impl(ServerConfig config, uint64_t s, ServerLog log) : seed(s), server(config, *this, std::move(log)) {
    clock->peerTimeout = config.peerTimeoutSeconds;
  }

  size_t Send(PeerId peer, Channel channel, std::span<const uint8_t> bytes) override {
    auto it = byPeer.find(peer);
    if (it == byPeer.end()) return 0;
    LoopbackPipe& p = *it->second;
    LoopbackPacket packet;
    packet.channel = channel;
    packet.bytes = p.TakeBuffer();
    packet.bytes.assign(bytes.begin(), bytes.end());
    // Stamped with the connection the server is serving, so that DeliverDown can discard it if the
    // client has since started another.
    p.Push(p.down, p.lastReliableDown, std::move(packet), p.serverGeneration);
    return 0;
  }

  void Drop(PeerId peer, const std::string& reason) override {
    auto it = byPeer.find(peer);
    if (it == byPeer.end()) return;
    // The server hears no PeerDisconnected from here, unlike after a client's close or a timeout.
    CloseServerSide(*it->second, reason);
  }

  // The server side is gone; the client hears of it after what is already on its way.
  void CloseServerSide(LoopbackPipe& p, const std::string& reason) {
    // From here Send no longer finds the peer, so no later data is queued behind the Close.
    byPeer.erase(p.peer);
    p.peer = 0;
    LoopbackPacket close;
    close.kind = LoopbackPacket::Kind::Close;
    close.reason = reason;
    p.Push(p.down, p.lastReliableDown, std::move(close), p.serverGeneration);
  }

  static std::vector<LoopbackPacket> TakeDue(std::vector<LoopbackPacket>& queue, double now) {
    std::vector<LoopbackPacket> due;
    auto keep = std::stable_partition(queue.begin(), queue.end(), [&](const LoopbackPacket& x) { return x.due > now; });
    std::move(keep, queue.end(), std::back_inserter(due));
    queue.erase(keep, queue.end());
    // Reliable packets can share a due time, because Push holds a later one back to its
    // predecessor's; the sequence number then keeps them in send order.
    std::sort(due.begin(), due.end(), [](const LoopbackPacket& a, const LoopbackPacket& b) {
      return a.due != b.due ? a.due < b.due : a.seq < b.seq;
    });
    return due;
  }

  void DeliverUp(LoopbackPipe& p, double now) {
    for (auto& packet : TakeDue(p.up, now)) {
      if (packet.generation != p.generation) continue;
      switch (packet.kind) {
        case LoopbackPacket::Kind::Open: {
          p.peer = nextPeer++;
          // Must be set before the answer below is pushed, which carries this generation.
          p.serverGeneration = packet.generation;
          byPeer[p.peer] = &p;
          server.PeerConnected(p.peer, now);
          LoopbackPacket ack;
          ack.kind = LoopbackPacket::Kind::Open;
          p.Push(p.down, p.lastReliableDown, std::move(ack), p.serverGeneration);
          break;
        }
        case LoopbackPacket::Kind::Data:
          // The server may have closed the connection while this data was under way; it is then
          // ignored, but its buffer is still recycled.
          if (p.peer != 0) server.Receive(p.peer, packet.channel, packet.bytes, now);
          p.GiveBack(std::move(packet.bytes));
          break;
        case LoopbackPacket::Kind::Close:
          if (p.peer != 0) {
            // Saved first, as CloseServerSide zeroes p.peer. Closing before telling the server
            // means that whatever it sends to this peer in response goes nowhere.
            PeerId peer = p.peer;
            CloseServerSide(p, packet.reason);
            server.PeerDisconnected(peer, DisconnectCause::Closed, now);
          }
          break;
      }
    }
  }

  void DeliverDown(LoopbackPipe& p, double now) {
    for (auto& packet : TakeDue(p.down, now)) {
      if (packet.generation != p.generation) continue;
      switch (packet.kind) {
        case LoopbackPacket::Kind::Open:
          p.inbox.push_back(LinkEvent{LinkEvent::Kind::Connected, Channel::Reliable, {}, {}});
          break;
        case LoopbackPacket::Kind::Data:
          p.inbox.push_back(LinkEvent{LinkEvent::Kind::Received, packet.channel, std::move(packet.bytes), {}});
          break;
        case LoopbackPacket::Kind::Close:
          p.inbox.push_back(LinkEvent{LinkEvent::Kind::Disconnected, Channel::Reliable, {}, packet.reason});
          break;
      }
    }
  }

  void Tick(double now) {
    now = std::max(now, clock->now);
    // Set before any delivery, since Push counts delays from this clock. With latency 0.25, a
    // Connect at 1.0 reaches the server at Tick(1.25) and its answer is due at 1.5; with no delay,
    // both happen in one Tick.
    clock->now = now;
    // Links dropped by their owner vanish at once, as a closed process would.
    for (auto& p : pipes) {
      if (p->linkGone && p->peer != 0) {
        PeerId peer = p->peer;
        byPeer.erase(peer);
        p->peer = 0;
        server.PeerDisconnected(peer, DisconnectCause::Closed, now);
      }
    }
    std::erase_if(pipes, [](const auto& p) { return p->linkGone; });
    for (auto& p : pipes) DeliverUp(*p, now);
    for (auto& p : pipes) {
      // Runs after DeliverUp, so a close that has already arrived counts as Closed, not TimedOut.
      // With a timeout of 10 and a last poll at 5, the peer survives Tick(15) and goes at the
      // first Tick beyond it.
      if (p->peer != 0 && now - p->lastPoll > clock->peerTimeout) {
        PeerId peer = p->peer;
        CloseServerSide(*p, "timed out");
        server.PeerDisconnected(peer, DisconnectCause::TimedOut, now);
      }
    }
    server.Tick(now);
    for (auto& p : pipes) DeliverDown(*p, now);
  }
};

LoopbackHub::LoopbackHub(ServerConfig config, uint64_t seed, ServerLog log)
    : impl_(std::make_shared<Impl>(std::move(config), seed, std::move(log))) {}

LoopbackHub::~LoopbackHub() {
  // Links share the clock and their pipes, so they can still read this flag after the hub is gone.
  // Inboxes are left alone: events already delivered can still be polled.
  impl_->clock->hubGone = true;
  for (auto& p : impl_->pipes) {
    p->up.clear();
    p->down.clear();
  }
}

std::unique_ptr<protocol::rooms::ClientLink> LoopbackHub::CreateLink(LoopbackLinkOptions options) {
  auto pipe = std::make_shared<LoopbackPipe>();
  pipe->options = options;
  // Gives each link its own random stream: with seed 1, the first two links get 1000003 and
  // 1000004.
  pipe->rng.seed(impl_->seed * 1000003u + impl_->linksMade++);
  pipe->clock = impl_->clock;
  impl_->pipes.push_back(pipe);
  return std::make_unique<LoopbackLink>(std::move(pipe));
}

void LoopbackHub::Tick(double now) { impl_->Tick(now); }
double LoopbackHub::Now() const { return impl_->clock->now; }
RoomServer& LoopbackHub::Server() { return impl_->server; }

}  // namespace server::rooms
