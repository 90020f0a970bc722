#pragma once
// What the room service tells the game. A component that wants these inherits RoomCallbacks next
// to engine::Component and overrides the ones it handles. The room client calls them on the main
// thread in frame phase 1, in arrival order, on every live component of its App (creation order);
// OnNetworkInstantiate and OnSerializeView go only to the components of the view's own object.
// Each RoomCallbacks joins its App's registry when it is made and leaves it when it goes, so a
// message reaches the callbacks without a look at every other component.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/rooms/MessageInfo.hpp"
#include "platform/rooms/Room.hpp"
#include "platform/rooms/RoomPlayer.hpp"
#include "platform/rooms/RoomStream.hpp"

namespace engine {
class Component;
}

namespace platform {

class RoomCallbackRegistry;

class RoomCallbacks {
 public:
  RoomCallbacks();
  RoomCallbacks(const RoomCallbacks&);  // a copy (a cloned component) is a callback of its own
  RoomCallbacks& operator=(const RoomCallbacks&) { return *this; }
  virtual ~RoomCallbacks();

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
  // The server did not carry out a request of this client: a write, call, view or stream it
  // refused (`code` says why). Refusals of what an honest client never sends (a call only the
  // master or the view's owner may make, a master's key, a budget, a view cap) come once per
  // kind and server log interval, however many requests the server refused.
  virtual void OnRequestRefused(RequestOp /*request*/, Refusal /*code*/, const std::string& /*reason*/) {}

  // On the components of a network-instantiated object, after their Awake, before Start.
  virtual void OnNetworkInstantiate(const MessageInfo& /*info*/) {}
  // On the components a view observes: the owner writes, the others read.
  virtual void OnSerializeView(RoomStream& /*stream*/, const MessageInfo& /*info*/) {}

 private:
  friend class RoomCallbackRegistry;
  // The component this callback is part of, found on first use (the object is whole by then).
  engine::Component* component();

  RoomCallbackRegistry* registry_ = nullptr;
  size_t slot_ = 0;
  engine::Component* component_ = nullptr;
  bool resolved_ = false;
};

// The live callbacks of one App, in the order they were made.
class RoomCallbackRegistry {
 public:
  // Calls `f` on every callback whose component is live, made before the walk began; callbacks
  // made or gone during the walk are handled safely.
  template <class F>
  void ForEachLive(F&& f) {
    ++walking_;
    const size_t n = entries_.size();
    for (size_t i = 0; i < n; ++i)
      if (RoomCallbacks* cb = entries_[i]; cb && IsLive(*cb)) f(*cb);
    if (--walking_ == 0 && holes_ > 0) Compact();
  }
  size_t size() const { return entries_.size() - holes_; }

 private:
  friend class RoomCallbacks;
  void Add(RoomCallbacks& cb);
  void Remove(RoomCallbacks& cb);
  static bool IsLive(RoomCallbacks& cb);
  void Compact();

  std::vector<RoomCallbacks*> entries_;
  size_t holes_ = 0;
  int walking_ = 0;
};

}  // namespace platform
