#pragma once
// JSON form of every backend record. Decoding is strict about types and tolerant of unknown fields;
// any fault throws BackendException (InvalidRequest for requests, MalformedResponse for results), so
// outside input can never crash a caller that catches it.
#include <string>
#include <string_view>

#include "protocol/backend/BackendError.hpp"
#include "protocol/backend/BackendTypes.hpp"

namespace protocol::backend {

// Encode a request or result as JSON text.
template <class T>
std::string EncodeBody(const T& value);
// Decode a request or result from JSON text; `fault` is the code thrown on bad input.
template <class T>
T DecodeBody(std::string_view text, ErrorCode fault = ErrorCode::InvalidRequest);

// The error shape: {"error":{"code":..,"name":..,"message":..,"details":{..}}}.
std::string EncodeError(const BackendError& error);
// Reads the error shape; a body that is not one yields MalformedResponse with the HTTP status.
BackendError DecodeError(std::string_view text, int status);

}  // namespace protocol::backend
