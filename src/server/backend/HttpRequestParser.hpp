#pragma once
// An HTTP/1.1 request parser on Beast's that keeps only what the backend reads (method, path, the
// proof headers, the forwarded-for header, the body; never a chunked body's trailer fields) and enforces the request
// limits as the bytes arrive: header bytes, header lines and body bytes, chunked bodies included, so nothing past a
// limit is ever held.
#include <boost/beast/http/basic_parser.hpp>
#include <cstddef>
#include <string>

namespace server::backend {

class HttpRequestParser final : public boost::beast::http::basic_parser<true> {
 public:
  enum class Refusal { None, HeaderTooLarge, TooManyHeaders, BodyTooLarge };

  HttpRequestParser(std::size_t maxHeaderBytes, std::size_t maxHeaderCount, std::size_t maxBodyBytes);

  boost::beast::http::verb method() const { return method_; }
  const std::string& path() const { return path_; }  // the target without its query
  const std::string& sessionTicket() const { return sessionTicket_; }
  const std::string& serverCredential() const { return serverCredential_; }
  const std::string& forwardedFor() const { return forwardedFor_; }  // the last such header line
  std::string& body() { return body_; }
  // Which limit a failed parse broke, if any (the error code then says header_limit or body_limit).
  Refusal refusal(const boost::beast::error_code& ec) const;

 private:
  using string_view = boost::beast::string_view;
  using error_code = boost::beast::error_code;
  void on_request_impl(boost::beast::http::verb method, string_view, string_view target, int, error_code&) override;
  void on_response_impl(int, string_view, int, error_code& ec) override;
  void on_field_impl(boost::beast::http::field, string_view name, string_view value, error_code& ec) override;
  void on_header_impl(error_code&) override {}
  void on_body_init_impl(const boost::optional<std::uint64_t>& length, error_code& ec) override;
  std::size_t on_body_impl(string_view body, error_code& ec) override;
  void on_chunk_header_impl(std::uint64_t, string_view, error_code&) override {}
  std::size_t on_chunk_body_impl(std::uint64_t, string_view body, error_code& ec) override;
  void on_finish_impl(error_code&) override {}

  std::size_t maxHeaderCount_, maxBodyBytes_;
  std::size_t headerCount_ = 0;
  boost::beast::http::verb method_ = boost::beast::http::verb::unknown;
  std::string path_, sessionTicket_, serverCredential_, forwardedFor_, body_;
};

}  // namespace server::backend
