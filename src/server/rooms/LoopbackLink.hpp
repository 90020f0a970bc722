/*
 * Declares a client link that holds no connection state of its own: everything lives in the pipe
 * it shares with the hub.
 */
#pragma once
// The client end of a loopback connection; see LoopbackHub.
#include <memory>

#include "protocol/rooms/Link.hpp"
#include "server/rooms/LoopbackPipe.hpp"

namespace server::rooms {

class LoopbackLink final : public protocol::rooms::ClientLink {
 public:
  explicit LoopbackLink(std::shared_ptr<LoopbackPipe> pipe);
  ~LoopbackLink() override;

  void Connect() override;
  void Send(protocol::rooms::Channel channel, std::span<const uint8_t> bytes) override;
  bool Poll(protocol::rooms::LinkEvent& out) override;
  void Disconnect() override;
  protocol::rooms::LinkState State() const override;

 private:
  // Shared ownership keeps the pipe usable here after the hub has been destroyed.
  std::shared_ptr<LoopbackPipe> pipe_;
};

}  // namespace server::rooms
