#include "server/backend/HttpBackendServer.hpp"

#include <httplib.h>
#include <sys/socket.h>

#include "protocol/backend/BackendJson.hpp"
#include "protocol/backend/BackendOperation.hpp"
#include "server/backend/BackendLimits.hpp"
#include "server/backend/BackendService.hpp"

namespace server::backend {

using namespace protocol::backend;

HttpBackendServer::HttpBackendServer(BackendService& service)
    : service_(service), http_(std::make_unique<httplib::Server>()) {
  http_->set_payload_max_length(kHttpHardBodyCap);
  http_->set_read_timeout(10, 0);
  http_->set_write_timeout(10, 0);
  http_->set_keep_alive_max_count(1000);
  // Answers are small: without this, Nagle and delayed ACKs add ~40 ms to each kept-alive call.
  http_->set_tcp_nodelay(true);
  // SO_REUSEADDR only: the library's default SO_REUSEPORT would let a second backend share a port
  // that is in use instead of failing to start.
  http_->set_socket_options([this](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    listenSocket_ = sock;
  });
  http_->new_task_queue = [] { return new httplib::ThreadPool(kHttpWorkerThreads); };

  http_->Post(R"(/(client|server)/[A-Za-z]+)", [this](const httplib::Request& req, httplib::Response& res) {
    BackendCall call;
    call.path = req.path;
    call.body = req.body;
    call.sessionTicket = req.get_header_value(std::string(kSessionTicketHeader));
    call.serverCredential = req.get_header_value(std::string(kServerCredentialHeader));
    call.clientAddress = req.remote_addr;
    const BackendReply reply = service_.Handle(call);
    res.status = reply.status;
    res.set_content(reply.body, "application/json");
  });
  // Whatever httplib answers by itself (unknown path, wrong method, body over the hard cap) still
  // gets the error shape.
  http_->set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (!res.body.empty()) return;  // the core's own error answer
    ErrorCode code = ErrorCode::UnknownOperation;
    if (res.status == 413)
      code = ErrorCode::RequestTooLarge;
    else if (res.status != 404 && res.status != 405)
      code = ErrorCode::InvalidRequest;
    res.set_content(EncodeError(BackendError::Make(code, "HTTP " + std::to_string(res.status))), "application/json");
  });
  http_->set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    res.status = 500;
    res.set_content(EncodeError(BackendError::Make(ErrorCode::InternalError, "internal error")), "application/json");
  });
}

HttpBackendServer::~HttpBackendServer() { Stop(); }

bool HttpBackendServer::Bind(const std::string& host, int port) {
  if (port == 0) {
    port_ = http_->bind_to_any_port(host);
    if (port_ <= 0) return false;
  } else {
    if (!http_->bind_to_port(host, port)) return false;
    port_ = port;
  }
  // The library listens with a backlog of 5; a burst of clients connecting at once would overflow
  // it, so the queue is made longer on the same socket.
  if (listenSocket_ >= 0) ::listen(listenSocket_, kHttpListenBacklog);
  return true;
}

void HttpBackendServer::Run() { http_->listen_after_bind(); }

void HttpBackendServer::Stop() {
  if (http_) http_->stop();
}

}  // namespace server::backend
