#pragma once
// A bare room-service client for server tests: sends protocol messages over any ClientLink and
// keeps every decoded server message, so a test can look at exactly what the server said.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "protocol/rooms/Codec.hpp"
#include "protocol/rooms/Link.hpp"
#include "protocol/rooms/RoomListState.hpp"

namespace rooms_test {

namespace pr = protocol::rooms;

class RawClient {
 public:
  explicit RawClient(std::unique_ptr<pr::ClientLink> link) : link_(std::move(link)) {}

  pr::ClientLink& Link() { return *link_; }
  void Open() { link_->Connect(); }
  void Send(const pr::ClientMessage& m, pr::Channel channel = pr::Channel::Reliable) {
    SendRaw(pr::Encode(m), channel);
  }
  void SendRaw(const std::vector<uint8_t>& bytes, pr::Channel channel = pr::Channel::Reliable) {
    link_->Send(channel, bytes);
  }

  void Pump() {
    pr::LinkEvent e;
    while (link_->Poll(e)) {
      switch (e.kind) {
        case pr::LinkEvent::Kind::Connected:
          linkUp = true;
          break;
        case pr::LinkEvent::Kind::Disconnected:
          linkUp = false;
          linkDown = true;
          downReason = e.reason;
          break;
        case pr::LinkEvent::Kind::Received: {
          pr::DecodeLimits limits;
          limits.maxMessageBytes = pr::kMaxServerMessageBytes;
          for (size_t offset = 0; offset < e.bytes.size();) {
            auto d = pr::DecodeServerMessageAt(e.bytes, offset, limits);
            if (!d) {
              decodeErrors.push_back(d.error);
              break;
            }
            if (auto page = std::get_if<pr::RoomList>(&*d.message)) Take(*page);
            received.push_back(std::move(*d.message));
          }
          break;
        }
      }
    }
  }

  template <class M>
  std::vector<M> All() const {
    std::vector<M> out;
    for (const auto& m : received)
      if (auto p = std::get_if<M>(&m)) out.push_back(*p);
    return out;
  }
  template <class M>
  size_t Count() const {
    return All<M>().size();
  }
  template <class M>
  std::optional<M> Last() const {
    for (auto it = received.rbegin(); it != received.rend(); ++it)
      if (auto p = std::get_if<M>(&*it)) return *p;
    return std::nullopt;
  }
  void Clear() { received.clear(); }

  // The lobby's list as a client puts it together from the updates, and what they took.
  const std::vector<pr::RoomInfo>& List() const { return lobbyList.rooms(); }
  std::vector<std::string> ListNames() const {
    std::vector<std::string> names;
    for (const auto& r : List()) names.push_back(r.name);
    return names;
  }
  pr::RoomListState lobbyList;
  size_t listUpdates = 0;  // whole updates put together
  size_t listPages = 0;
  size_t listBytes = 0;  // of every page on the wire
  std::vector<std::string> listErrors;

  bool paused = false;  // a client that stops reading: the world no longer pumps it
  bool linkUp = false;
  bool linkDown = false;
  std::string downReason;
  std::vector<pr::ServerMessage> received;
  std::vector<std::string> decodeErrors;

 private:
  void Take(pr::RoomList page) {
    ++listPages;
    listBytes += pr::Encode(page).size();
    std::string error;
    auto result = lobbyList.Apply(page, &error);
    if (result == pr::RoomListState::Result::Updated) ++listUpdates;
    if (result == pr::RoomListState::Result::Ignored) listErrors.push_back(error);
  }

  std::unique_ptr<pr::ClientLink> link_;
};

}  // namespace rooms_test
