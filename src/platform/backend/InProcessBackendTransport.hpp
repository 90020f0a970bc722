#pragma once
// Calls a backend core linked into this process; no sockets. The reply is made at once on the
// calling thread, and the client still delivers it on the next frame like any other.
#include <functional>

#include "platform/backend/BackendTransport.hpp"

namespace platform {

class InProcessBackendTransport final : public BackendTransport {
 public:
  using Handler = std::function<protocol::backend::BackendReply(const protocol::backend::BackendCall&)>;
  explicit InProcessBackendTransport(Handler handler) : handler_(std::move(handler)) {}
  void Send(protocol::backend::BackendCall call, Done done) override { done(handler_(call)); }

 private:
  Handler handler_;
};

}  // namespace platform
