/*
 * Turns error codes into a text name and an HTTP status, and builds and prints the error record.
 * Make ties number and name together by deriving both from one code. Report reads those stored
 * fields without a new lookup, so it also prints records filled in elsewhere, such as by
 * DecodeError. The functions share no state; a new code needs a case in ErrorName and, unless 400
 * suits it, one in HttpStatusFor.
 */
#include "protocol/backend/BackendError.hpp"

namespace protocol::backend {

// There is no default label, so a compiler with enum-switch warnings on can point out an
// enumerator that has no name yet. A number cast from outside the enum falls past the switch.
std::string_view ErrorName(ErrorCode code) {
  switch (code) {
    case ErrorCode::InvalidRequest:
      return "InvalidRequest";
    case ErrorCode::InvalidSessionTicket:
      return "InvalidSessionTicket";
    case ErrorCode::InvalidServerCredential:
      return "InvalidServerCredential";
    case ErrorCode::AccountNotFound:
      return "AccountNotFound";
    case ErrorCode::InvalidSignInCode:
      return "InvalidSignInCode";
    case ErrorCode::LinkedAccountAlreadyClaimed:
      return "LinkedAccountAlreadyClaimed";
    case ErrorCode::ItemNotFound:
      return "ItemNotFound";
    case ErrorCode::PriceMismatch:
      return "PriceMismatch";
    case ErrorCode::WrongCurrency:
      return "WrongCurrency";
    case ErrorCode::InvalidName:
      return "InvalidName";
    case ErrorCode::NameNotAvailable:
      return "NameNotAvailable";
    case ErrorCode::UnknownOperation:
      return "UnknownOperation";
    case ErrorCode::RateLimited:
      return "RateLimited";
    case ErrorCode::RequestTooLarge:
      return "RequestTooLarge";
    case ErrorCode::CatalogNotFound:
      return "CatalogNotFound";
    case ErrorCode::GiftNotReady:
      return "GiftNotReady";
    case ErrorCode::StatisticNotFound:
      return "StatisticNotFound";
    case ErrorCode::InvalidReceipt:
      return "InvalidReceipt";
    case ErrorCode::ReceiptAlreadyRedeemed:
      return "ReceiptAlreadyRedeemed";
    case ErrorCode::ProductNotFound:
      return "ProductNotFound";
    case ErrorCode::TitleMismatch:
      return "TitleMismatch";
    case ErrorCode::AccountAlreadyLinked:
      return "AccountAlreadyLinked";
    case ErrorCode::InsufficientFunds:
      return "InsufficientFunds";
    case ErrorCode::InternalError:
      return "InternalError";
    case ErrorCode::ConnectionFailed:
      return "ConnectionFailed";
    case ErrorCode::MalformedResponse:
      return "MalformedResponse";
  }
  return "Unknown";
}

int HttpStatusFor(ErrorCode code) {
  switch (code) {
    case ErrorCode::InvalidSessionTicket:
    case ErrorCode::InvalidServerCredential:
    case ErrorCode::InvalidSignInCode:
      return 401;
    case ErrorCode::AccountNotFound:
    case ErrorCode::ItemNotFound:
    case ErrorCode::UnknownOperation:
    case ErrorCode::CatalogNotFound:
    case ErrorCode::StatisticNotFound:
    case ErrorCode::ProductNotFound:
      return 404;
    case ErrorCode::LinkedAccountAlreadyClaimed:
    case ErrorCode::NameNotAvailable:
    case ErrorCode::ReceiptAlreadyRedeemed:
    case ErrorCode::AccountAlreadyLinked:
    case ErrorCode::GiftNotReady:
    case ErrorCode::InsufficientFunds:
      return 409;
    case ErrorCode::RequestTooLarge:
      return 413;
    case ErrorCode::RateLimited:
      return 429;
    case ErrorCode::InternalError:
    case ErrorCode::ConnectionFailed:
    case ErrorCode::MalformedResponse:
      return 500;
    // Reached by InvalidRequest, PriceMismatch, WrongCurrency, InvalidName, InvalidReceipt and
    // TitleMismatch, and by a new code until it is listed above.
    default:
      return 400;
  }
}

BackendError BackendError::Make(ErrorCode code, std::string message, std::string details) {
  BackendError e;
  e.code = static_cast<int>(code);
  e.name = std::string(ErrorName(code));
  e.message = std::move(message);
  e.details = std::move(details);
  return e;
}

std::string BackendError::Report() const {
  // The name can be empty when DecodeError read a body without one; code 1003 then prints as
  // "Error (1003): " followed by the message.
  std::string text = name.empty() ? std::string("Error") : name;
  text += " (" + std::to_string(code) + "): " + message;
  if (!details.empty()) text += " " + details;
  return text;
}

}  // namespace protocol::backend
