#include "server/backend/HttpBackendServer.hpp"

#include <httplib.h>

#include "protocol/backend/BackendJson.hpp"
#include "protocol/backend/BackendOperation.hpp"
#include "server/backend/BackendLimits.hpp"
#include "server/backend/BackendService.hpp"

namespace server::backend {

using namespace protocol::backend;

HttpBackendServer::HttpBackendServer(BackendService& service) : service_(service), http_(std::make_unique<httplib::Server>()) {
    http_->set_payload_max_length(kHttpHardBodyCap);
    http_->set_read_timeout(10, 0);
    http_->set_write_timeout(10, 0);
    http_->set_keep_alive_max_count(1000);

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
        if (res.status == 413) code = ErrorCode::RequestTooLarge;
        else if (res.status != 404 && res.status != 405) code = ErrorCode::InvalidRequest;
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
        return port_ > 0;
    }
    if (!http_->bind_to_port(host, port)) return false;
    port_ = port;
    return true;
}

void HttpBackendServer::Run() { http_->listen_after_bind(); }

void HttpBackendServer::Stop() {
    if (http_) http_->stop();
}

}  // namespace server::backend
