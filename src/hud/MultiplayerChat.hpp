#pragma once
// The chat and kill-feed layer on the round controller's object. Only what the round controller
// reads is here so far; chat entry, drawing and notices come with the chat layer itself.
#include "engine/Component.hpp"

class MultiplayerChat : public engine::Component {
 public:
  enum class ChatState { None = 0, Public = 1, Team = 2 };

  ChatState chatState = ChatState::None;
  // Which teammate the spectator camera follows (position in the round controller's FollowCam).
  int CameraFollow = 0;

  // True while the player is typing a message; in-match input ignores the pointer then.
  bool InEntryState() const { return chatState != ChatState::None; }
};
