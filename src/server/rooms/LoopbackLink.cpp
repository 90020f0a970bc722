/*
 * The client's end of a loopback pipe: calls queue packets for the hub, and Poll hands out the
 * events the hub has delivered. The state becomes Connected or, after a connection, Disconnected
 * only when Poll returns the matching event, so the owner has to keep polling. Polling also keeps
 * the peer from timing out.
 */
#include "server/rooms/LoopbackLink.hpp"

namespace server::rooms {

using protocol::rooms::Channel;
using protocol::rooms::LinkEvent;
using protocol::rooms::LinkState;

LoopbackLink::LoopbackLink(std::shared_ptr<LoopbackPipe> pipe) : pipe_(std::move(pipe)) {
  pipe_->lastPoll = pipe_->clock->now;
}

// Only marks the pipe; the hub's next Tick ends the peer and lets the pipe go.
LoopbackLink::~LoopbackLink() { pipe_->linkGone = true; }

void LoopbackLink::Connect() {
  LoopbackPipe& p = *pipe_;
  // A link still Disconnecting must poll its Disconnected event before it can connect again.
  if (p.state != LinkState::Disconnected) return;
  if (p.clock->hubGone) {
    p.inbox.push_back(LinkEvent{LinkEvent::Kind::Disconnected, Channel::Reliable, {}, "room service not running"});
    return;
  }
  ++p.generation;
  p.up.clear();
  p.down.clear();
  p.inbox.clear();
  p.lastPoll = p.clock->now;
  p.state = LinkState::Connecting;
  LoopbackPacket open;
  open.kind = LoopbackPacket::Kind::Open;
  p.Push(p.up, p.lastReliableUp, std::move(open), p.generation);
}

void LoopbackLink::Send(Channel channel, std::span<const uint8_t> bytes) {
  LoopbackPipe& p = *pipe_;
  if (p.state != LinkState::Connected) return;
  p.lastPoll = p.clock->now;
  LoopbackPacket packet;
  packet.channel = channel;
  packet.bytes = p.TakeBuffer();
  packet.bytes.assign(bytes.begin(), bytes.end());
  p.Push(p.up, p.lastReliableUp, std::move(packet), p.generation);
}

bool LoopbackLink::Poll(LinkEvent& out) {
  LoopbackPipe& p = *pipe_;
  p.lastPoll = p.clock->now;
  // Delivered events come first; the state change makes this one appear once.
  if (p.inbox.empty() && p.clock->hubGone && p.state != LinkState::Disconnected) {
    p.state = LinkState::Disconnected;
    out = LinkEvent{LinkEvent::Kind::Disconnected, Channel::Reliable, {}, "room service stopped"};
    return true;
  }
  if (p.inbox.empty()) return false;
  // The caller's buffer from its last event goes back to the pipe for the next packets.
  std::vector<uint8_t> returned = std::move(out.bytes);
  out = std::move(p.inbox.front());
  p.inbox.pop_front();
  p.GiveBack(std::move(returned));
  // After a Disconnect during Connecting, the Connected event may still arrive; it must not undo
  // Disconnecting.
  if (out.kind == LinkEvent::Kind::Connected && p.state == LinkState::Connecting) p.state = LinkState::Connected;
  if (out.kind == LinkEvent::Kind::Disconnected) p.state = LinkState::Disconnected;
  return true;
}

void LoopbackLink::Disconnect() {
  LoopbackPipe& p = *pipe_;
  if (p.state == LinkState::Disconnected || p.state == LinkState::Disconnecting) return;
  p.state = LinkState::Disconnecting;
  LoopbackPacket close;
  close.kind = LoopbackPacket::Kind::Close;
  close.reason = "disconnected by the client";
  // Travels as a reliable packet, so the server handles it after the Open and reliable data sent
  // before it.
  p.Push(p.up, p.lastReliableUp, std::move(close), p.generation);
}

LinkState LoopbackLink::State() const { return pipe_->state; }

}  // namespace server::rooms
