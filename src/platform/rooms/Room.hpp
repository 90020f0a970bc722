#pragma once
// The room this client is in, and one entry of the lobby's room list.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rooms/RoomValues.hpp"
#include "protocol/rooms/Messages.hpp"

namespace platform {

// What a room is created with; the same record the server takes.
using RoomOptions = protocol::rooms::RoomOptions;
using JoinFailure = protocol::rooms::JoinFailure;
using Refusal = protocol::rooms::Refusal;
using RequestOp = protocol::rooms::ClientOp;

class Room {
 public:
  const std::string& name() const { return name_; }
  int32_t playerCount() const { return playerCount_; }
  int32_t maxPlayers() const { return maxPlayers_; }  // 0 = unlimited
  bool isOpen() const { return open_; }
  bool isVisible() const { return visible_; }
  const Table& customProperties() const { return properties_; }
  const std::vector<std::string>& lobbyProperties() const { return lobbyProperties_; }

  bool Has(std::string_view key) const { return HasKey(properties_, key); }
  template <class T>
  std::optional<T> Get(std::string_view key) const {
    return GetValue<T>(properties_, key);
  }

 private:
  friend class RoomClient;
  std::string name_;
  int32_t playerCount_ = 0;
  int32_t maxPlayers_ = 0;
  bool open_ = true;
  bool visible_ = true;
  Table properties_;
  std::vector<std::string> lobbyProperties_;
};

// A listed room; `customProperties` holds only the keys the room lists in the lobby.
struct RoomListEntry {
  std::string name;
  int32_t playerCount = 0;
  int32_t maxPlayers = 0;
  bool open = true;
  bool visible = true;
  Table customProperties;

  bool Has(std::string_view key) const { return HasKey(customProperties, key); }
  template <class T>
  std::optional<T> Get(std::string_view key) const {
    return GetValue<T>(customProperties, key);
  }
};

}  // namespace platform
