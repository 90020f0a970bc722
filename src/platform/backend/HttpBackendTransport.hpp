#pragma once
// HTTP to a running vantrell-backend: a few worker threads, each with its own kept-alive
// connection, take calls in order from one queue.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend/BackendTransport.hpp"

namespace platform {

class HttpBackendTransport final : public BackendTransport {
 public:
  static constexpr int kConnectTimeoutSeconds = 5;
  static constexpr int kReadTimeoutSeconds = 15;

  HttpBackendTransport(std::string host, int port, int workers = 2);
  // Waits for the calls in flight (bounded by the timeouts); queued ones are answered as failed.
  ~HttpBackendTransport() override;
  void Send(protocol::backend::BackendCall call, Done done) override;

 private:
  void Work();

  std::string host_;
  int port_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::pair<protocol::backend::BackendCall, Done>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace platform
