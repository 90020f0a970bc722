/*
 * Send only queues a call with its callback; worker threads take jobs off the queue, post them and
 * run each callback on the thread that made the request. One mutex guards the queue and the stop
 * flag. A post that gets no HTTP response is answered with status 0 and an encoded
 * ConnectionFailed error, while a response of whatever status is passed on as it came.
 */
#include "platform/backend/HttpBackendTransport.hpp"

#include <httplib.h>

#include "protocol/backend/BackendError.hpp"
#include "protocol/backend/BackendJson.hpp"
#include "protocol/backend/BackendOperation.hpp"

namespace platform {

using namespace protocol::backend;

namespace {
BackendReply Failed(const std::string& why) {
  return BackendReply{
      0, EncodeError(BackendError::Make(ErrorCode::ConnectionFailed, "could not reach the backend: " + why))};
}
}  // namespace

HttpBackendTransport::HttpBackendTransport(std::string host, int port, int workers)
    : host_(std::move(host)), port_(port) {
  // Threads start in the body, once the members they use are built; a count of 0 or less still
  // gives one worker.
  for (int i = 0; i < std::max(1, workers); ++i) workers_.emplace_back([this] { Work(); });
}

HttpBackendTransport::~HttpBackendTransport() {
  std::deque<std::pair<BackendCall, Done>> left;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Taken out under the lock, so these callbacks run after the joins with the mutex free.
    left.swap(queue_);
  }
  wake_.notify_all();
  for (auto& t : workers_) t.join();
  for (auto& [call, done] : left) done(Failed("the client was shut down"));
}

void HttpBackendTransport::Send(BackendCall call, Done done) {
  {
    std::lock_guard lock(mutex_);
    queue_.emplace_back(std::move(call), std::move(done));
  }
  wake_.notify_one();
}

void HttpBackendTransport::Work() {
  httplib::Client http(host_, port_);
  http.set_connection_timeout(kConnectTimeoutSeconds, 0);
  http.set_read_timeout(kReadTimeoutSeconds, 0);
  http.set_write_timeout(kReadTimeoutSeconds, 0);
  http.set_keep_alive(true);
  http.set_tcp_nodelay(true);
  for (;;) {
    std::pair<BackendCall, Done> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    auto& [call, done] = job;
    httplib::Headers headers;
    if (!call.sessionTicket.empty()) headers.emplace(std::string(kSessionTicketHeader), call.sessionTicket);
    auto res = http.Post(call.path.c_str(), headers, call.body, "application/json");
    if (!res)
      done(Failed(httplib::to_string(res.error())));
    else
      done(BackendReply{res->status, res->body});
  }
}

}  // namespace platform
