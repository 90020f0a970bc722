#pragma once
// The operators' HTTP endpoint: GET /metrics answers what `render` returns, in Prometheus' text
// format; anything else is 404. Its own thread; the HTTP library stays inside the .cpp.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace server::rooms {

class MetricsServer {
 public:
  using Render = std::function<std::string()>;
  // Binds host:port (0: a free one). Null with `error` set when the address is taken or bad.
  static std::unique_ptr<MetricsServer> Start(const std::string& host, uint16_t port, Render render,
                                              std::string& error);
  ~MetricsServer();
  uint16_t Port() const { return port_; }

 private:
  struct Impl;
  MetricsServer() = default;
  std::unique_ptr<Impl> impl_;
  uint16_t port_ = 0;
};

}  // namespace server::rooms
