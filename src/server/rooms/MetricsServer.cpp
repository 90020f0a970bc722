/*
 * Serves the text from a render callback over HTTP at /metrics. Start binds on the caller's
 * thread, so a failure comes back as an error, and only then starts a thread that accepts requests
 * until the destructor stops it.
 */
#include "server/rooms/MetricsServer.hpp"

#include <httplib.h>

#include <thread>

namespace server::rooms {

struct MetricsServer::Impl {
  httplib::Server http;
  std::thread thread;
};

std::unique_ptr<MetricsServer> MetricsServer::Start(const std::string& host, uint16_t port, Render render,
                                                    std::string& error) {
  std::unique_ptr<MetricsServer> m(new MetricsServer());
  m->impl_ = std::make_unique<Impl>();
  auto& http = m->impl_->http;
  // A scrape is small and rare: two threads are plenty, and a slow scraper cannot tie up more.
  http.new_task_queue = [] { return new httplib::ThreadPool(2); };
  http.set_read_timeout(5, 0);
  http.set_write_timeout(5, 0);
  // The callback runs on the HTTP pool's threads, possibly two at once, so it must tolerate
  // concurrent calls.
  http.Get("/metrics", [render = std::move(render)](const httplib::Request&, httplib::Response& res) {
    res.set_content(render(), "text/plain; version=0.0.4; charset=utf-8");
  });
  int bound = port == 0 ? http.bind_to_any_port(host) : (http.bind_to_port(host, port) ? port : -1);
  if (bound <= 0) {
    error = "cannot listen for metrics on " + host + ":" + std::to_string(port);
    return nullptr;
  }
  m->port_ = uint16_t(bound);
  // The reference stays valid when `m` is moved, because Impl lives on the heap.
  m->impl_->thread = std::thread([&http] { http.listen_after_bind(); });
  return m;
}

MetricsServer::~MetricsServer() {
  if (!impl_) return;
  impl_->http.stop();
  // Not joinable when Start failed to bind.
  if (impl_->thread.joinable()) impl_->thread.join();
}

}  // namespace server::rooms
