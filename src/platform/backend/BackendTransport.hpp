#pragma once
// How the backend client reaches a backend: it hands over a call and gets the reply through `done`,
// which may run on any thread. Two kinds: HTTP to a running backend, and in-process (a handler the
// embedding program links in, e.g. the server core's Handle).
#include <functional>

#include "protocol/backend/BackendCall.hpp"

namespace platform {

class BackendTransport {
 public:
  using Done = std::function<void(protocol::backend::BackendReply)>;
  virtual ~BackendTransport() = default;
  virtual void Send(protocol::backend::BackendCall call, Done done) = 0;
};

}  // namespace platform
