/*
 * Beast's basic_parser calls these overrides as it reads a request: the request line, then the
 * header fields, then the announced body length and the body pieces. They copy what is kept into
 * strings, or set the error code when a limit is broken, which ends the parse. After a failed
 * parse, refusal() tells from that error code and the header count which limit it was.
 */
#include "server/backend/HttpRequestParser.hpp"

#include <boost/beast/http/error.hpp>

#include "protocol/backend/BackendOperation.hpp"

namespace server::backend {

namespace http = boost::beast::http;

namespace {
bool SameName(boost::beast::string_view a, std::string_view b) {
  return boost::beast::iequals(a, boost::beast::string_view(b.data(), b.size()));
}
}  // namespace

HttpRequestParser::HttpRequestParser(std::size_t maxHeaderBytes, std::size_t maxHeaderCount, std::size_t maxBodyBytes)
    : maxHeaderCount_(maxHeaderCount), maxBodyBytes_(maxBodyBytes) {
  header_limit(static_cast<std::uint32_t>(maxHeaderBytes));
  body_limit(maxBodyBytes);
  // Lets one call go on from the header into the body when those bytes are already there;
  // otherwise Beast stops after each part.
  eager(true);
}

HttpRequestParser::Refusal HttpRequestParser::refusal(const boost::beast::error_code& ec) const {
  if (ec == http::error::body_limit) return Refusal::BodyTooLarge;
  // Beast's own byte limit and on_field_impl both report header_limit, so the count decides: with
  // a maximum of 100, the 101st line leaves it at 101.
  if (ec == http::error::header_limit)
    return headerCount_ > maxHeaderCount_ ? Refusal::TooManyHeaders : Refusal::HeaderTooLarge;
  return Refusal::None;
}

void HttpRequestParser::on_request_impl(http::verb method, string_view, string_view target, int, error_code&) {
  method_ = method;
  const auto query = target.find('?');
  path_.assign(target.data(), query == string_view::npos ? target.size() : query);
}

void HttpRequestParser::on_response_impl(int, string_view, int, error_code& ec) { ec = http::error::bad_method; }

void HttpRequestParser::on_field_impl(http::field, string_view name, string_view value, error_code& ec) {
  // Trailer fields count towards the same maximum, since this runs before they are skipped.
  if (++headerCount_ > maxHeaderCount_) {
    ec = http::error::header_limit;
    return;
  }
  // Trailer fields of a chunked body come through here too, after the header. They never carry what
  // the header says (who the client is, its proofs): a proxy checks and rewrites only the header.
  if (is_header_done()) return;
  using namespace protocol::backend;
  if (SameName(name, kSessionTicketHeader))
    sessionTicket_.assign(value.data(), value.size());
  else if (SameName(name, kServerCredentialHeader))
    serverCredential_.assign(value.data(), value.size());
  else if (SameName(name, "X-Forwarded-For"))
    forwardedFor_.assign(value.data(), value.size());
}

void HttpRequestParser::on_body_init_impl(const boost::optional<std::uint64_t>& length, error_code& ec) {
  if (length && *length > maxBodyBytes_) {
    ec = http::error::body_limit;
    return;
  }
  if (length) body_.reserve(static_cast<std::size_t>(*length));
}

std::size_t HttpRequestParser::on_body_impl(string_view body, error_code& ec) {
  // A chunked body announces no total length, so the running size is checked before each piece is
  // added.
  if (body_.size() + body.size() > maxBodyBytes_) {
    ec = http::error::body_limit;
    return 0;
  }
  body_.append(body.data(), body.size());
  return body.size();
}

std::size_t HttpRequestParser::on_chunk_body_impl(std::uint64_t, string_view body, error_code& ec) {
  return on_body_impl(body, ec);
}

}  // namespace server::backend
