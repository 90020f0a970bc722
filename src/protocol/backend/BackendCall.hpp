#pragma once
// A transport-neutral call to the backend and its reply: HTTP carries exactly these fields, and the
// in-process transport hands them to the server core directly.
#include <string>

namespace protocol::backend {

struct BackendCall {
  std::string path;              // e.g. "/client/PurchaseItem"
  std::string body;              // JSON request
  std::string sessionTicket;     // client operations
  std::string serverCredential;  // server operations
  std::string clientAddress;     // rate-limit key; empty for in-process callers
};

struct BackendReply {
  int status = 200;  // 200 with the result JSON, otherwise {"error":{...}}
  std::string body;
};

}  // namespace protocol::backend
