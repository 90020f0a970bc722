#pragma once
// One player of the current room as this client knows it: actor number, nickname and player
// table. The room client owns the records; game code may keep one (shared_from_this) past the
// player's leaving, it then simply stops changing.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/rooms/RoomValues.hpp"

namespace platform {

class RoomPlayer : public std::enable_shared_from_this<RoomPlayer> {
 public:
  int32_t actorNumber() const { return actor_; }
  const std::string& nickname() const { return nickname_; }
  const Table& customProperties() const { return properties_; }
  bool isLocal() const { return isLocal_; }
  bool isMasterClient() const { return isMaster_; }
  // Still in the room (false once it has left).
  bool inRoom() const { return inRoom_; }

  bool Has(std::string_view key) const { return HasKey(properties_, key); }
  template <class T>
  std::optional<T> Get(std::string_view key) const {
    return GetValue<T>(properties_, key);
  }

  // As a "player" value for tables and remote-call parameters.
  PlayerRef ref() const { return PlayerRef{actor_}; }

 private:
  friend class RoomClient;
  int32_t actor_ = 0;
  std::string nickname_;
  Table properties_;
  bool isLocal_ = false;
  bool isMaster_ = false;
  bool inRoom_ = false;
};

using RoomPlayerPtr = std::shared_ptr<const RoomPlayer>;

inline Value ToValue(const RoomPlayer& p) { return p.ref(); }

}  // namespace platform
