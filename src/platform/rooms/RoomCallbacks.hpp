#pragma once
// What the room service tells the game. A component that wants these inherits RoomCallbacks next
// to engine::Component and overrides the ones it handles. The room client calls them on the main
// thread in frame phase 1, in arrival order, on every live component of its App (creation order);
// OnNetworkInstantiate and OnSerializeView go only to the components of the view's own object.
#include <string>

#include "platform/rooms/MessageInfo.hpp"
#include "platform/rooms/Room.hpp"
#include "platform/rooms/RoomPlayer.hpp"
#include "platform/rooms/RoomStream.hpp"

namespace platform {

class RoomCallbacks {
 public:
  virtual ~RoomCallbacks() = default;

  // Connected to the room service and in its lobby (the room list follows).
  virtual void OnConnectedToServer() {}
  // Connecting failed (unreachable, refused, unknown app id); the client is disconnected.
  virtual void OnFailedToConnect(const std::string& /*reason*/) {}
  // An established connection ended (by this client, the server or the network).
  virtual void OnDisconnected(const std::string& /*reason*/) {}
  // A new room list arrived (rooms(), countOfPlayersOnline(), countOfRooms() changed).
  virtual void OnRoomListUpdate() {}

  virtual void OnJoinedRoom() {}
  virtual void OnCreateRoomFailed(JoinFailure /*code*/, const std::string& /*reason*/) {}
  virtual void OnJoinRoomFailed(JoinFailure /*code*/, const std::string& /*reason*/) {}
  // The local client has left the room (asked for, or its connection ended while in one).
  virtual void OnLeftRoom() {}

  virtual void OnPlayerConnected(const RoomPlayer& /*player*/) {}
  // The player is already out of players(); the record still holds its last table.
  virtual void OnPlayerDisconnected(const RoomPlayer& /*player*/) {}
  virtual void OnMasterClientSwitched(const RoomPlayer& /*newMaster*/) {}
  // After the room table changed (the writer included); `changed` holds the changed keys,
  // removed ones as null.
  virtual void OnRoomPropertiesChanged(const Table& /*changed*/) {}
  virtual void OnPlayerPropertiesChanged(const RoomPlayer& /*player*/, const Table& /*changed*/) {}

  // On the components of a network-instantiated object, after their Awake, before Start.
  virtual void OnNetworkInstantiate(const MessageInfo& /*info*/) {}
  // On the components a view observes: the owner writes, the others read.
  virtual void OnSerializeView(RoomStream& /*stream*/, const MessageInfo& /*info*/) {}
};

}  // namespace platform
