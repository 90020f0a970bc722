#pragma once
// Who sent a remote call, stream record or instantiation, when, and for which view.
#include "platform/rooms/RoomPlayer.hpp"

namespace platform {

class NetworkView;

struct MessageInfo {
  RoomPlayerPtr sender;  // the true sender, as the server stamped it; null if unknown
  double timestamp = 0;  // room-service clock: the sender's send time (streams), the server's relay time (calls)
  NetworkView* view = nullptr;
};

}  // namespace platform
