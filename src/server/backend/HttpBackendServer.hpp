#pragma once
// The HTTP face of BackendService: POST /client/* and /server/* with JSON bodies; the ticket and the
// server credential travel in headers. Event-driven (Boost.Asio and Beast): a connection costs a few
// kilobytes and no thread, so slow or idle clients cannot take the capacity of others. Every request
// has a deadline from its first byte to the end of its answer, and the header, header-line, body and
// connection limits of the config (BackendConfig::Limits) are enforced as bytes arrive. Every answer,
// also for unknown paths, wrong methods and oversized requests, is JSON in the one error shape.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace server::backend {

class BackendService;

class HttpBackendServer {
 public:
  // Limits and trusted proxies come from the service's config.
  explicit HttpBackendServer(BackendService& service);
  ~HttpBackendServer();

  // Binds host:port (port 0 picks a free one); false when the address is taken or invalid.
  bool Bind(const std::string& host, int port);
  int port() const;
  // The metrics endpoint on an address of its own (so it can stay off the public one): GET /metrics
  // answers the service's BackendMetrics; false when the address is taken or invalid.
  bool BindMetrics(const std::string& host, int port);
  int metricsPort() const;
  // Serves on the configured number of threads until Stop(); blocks.
  void Run();
  // Thread-safe; makes Run return.
  void Stop();
  // One line for each request the HTTP layer refuses by itself (the service logs the rest).
  void SetLog(std::function<void(std::string_view)> log);

  struct Impl;  // the listener and its connections (HttpBackendServer.cpp)

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace server::backend
