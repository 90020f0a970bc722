#pragma once
// The one error shape of the backend: every failed operation answers with a numeric code, its name,
// a message for people and optional details (a JSON object as text).
#include <stdexcept>
#include <string>
#include <string_view>

namespace protocol::backend {

enum class ErrorCode : int {
  InvalidRequest = 1000,        // malformed JSON, wrong types, missing or out-of-range fields
  InvalidSessionTicket = 1001,  // missing, unknown or expired ticket
  InvalidServerCredential = 1002,
  AccountNotFound = 1003,
  InvalidSignInCode = 1004,
  LinkedAccountAlreadyClaimed = 1005,
  ItemNotFound = 1006,
  PriceMismatch = 1007,
  WrongCurrency = 1008,
  InvalidName = 1009,
  NameNotAvailable = 1010,
  UnknownOperation = 1011,
  RateLimited = 1012,
  RequestTooLarge = 1013,
  CatalogNotFound = 1014,
  GiftNotReady = 1015,
  StatisticNotFound = 1016,
  InvalidReceipt = 1017,
  ReceiptAlreadyRedeemed = 1018,
  ProductNotFound = 1019,
  TitleMismatch = 1020,
  AccountAlreadyLinked = 1021,
  InsufficientFunds = 1059,
  InternalError = 1500,
  // Raised by the client library itself, never sent by a server.
  ConnectionFailed = 1600,
  MalformedResponse = 1601,
};

// Stable text name of a code ("InsufficientFunds"); "Unknown" for a number not listed.
std::string_view ErrorName(ErrorCode code);
// HTTP status the server answers with for a code.
int HttpStatusFor(ErrorCode code);

struct BackendError {
  int code = static_cast<int>(ErrorCode::InternalError);
  std::string name;
  std::string message;
  std::string details;  // JSON object text, empty when none

  static BackendError Make(ErrorCode code, std::string message, std::string details = {});
  bool Is(ErrorCode c) const { return code == static_cast<int>(c); }
  // One line for the error log: "InsufficientFunds (1059): message". Carries nothing secret.
  std::string Report() const;
};

// Thrown inside the server core and the codec; turned into the error shape at the boundary.
class BackendException : public std::runtime_error {
 public:
  explicit BackendException(BackendError e) : std::runtime_error(e.message), error(std::move(e)) {}
  BackendException(ErrorCode code, std::string message)
      : BackendException(BackendError::Make(code, std::move(message))) {}
  BackendError error;
};

}  // namespace protocol::backend
