#pragma once
// The thin HTTP face of BackendService: POST /client/* and /server/* with JSON bodies; the ticket and
// the server credential travel in headers. Every answer, also for unknown paths and oversized
// bodies, is JSON in the one error shape.
#include <memory>
#include <string>

namespace httplib {
class Server;
}

namespace server::backend {

class BackendService;

class HttpBackendServer {
 public:
  explicit HttpBackendServer(BackendService& service);
  ~HttpBackendServer();

  // Binds host:port (port 0 picks a free one); false when the address is taken or invalid.
  bool Bind(const std::string& host, int port);
  int port() const { return port_; }
  // Serves until Stop(); blocks.
  void Run();
  // Thread-safe; makes Run return.
  void Stop();

 private:
  BackendService& service_;
  std::unique_ptr<httplib::Server> http_;
  int port_ = 0;
  int listenSocket_ = -1;
};

}  // namespace server::backend
