#pragma once
// Checks the backend session again whenever its scene enables it and whenever the app comes back
// to the foreground; a session the backend no longer accepts ends in the fatal-error popup. It asks
// about the client's own ticket through the client operation (the server credential stays on the
// server).
#include "engine/Component.hpp"
#include "protocol/backend/BackendError.hpp"
#include "protocol/backend/BackendTypes.hpp"

namespace Quorvel {

class QVSessionApprover : public engine::Component {
 public:
  void Run();
  void SessionTrue(const protocol::backend::ValidateSessionResult& result);
  void SessionFalse(const protocol::backend::BackendError& error);

  void OnEnable() override { Run(); }
  void OnApplicationFocus(bool focused) override {
    if (focused) Run();
  }
  void OnApplicationPause(bool paused) override {
    if (!paused) Run();
  }
};

}  // namespace Quorvel
