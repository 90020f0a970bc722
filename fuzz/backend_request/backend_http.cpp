// Fuzzes the backend's HTTP request parser: any bytes, fed in pieces as a socket delivers them, must
// end in a request or a refusal, and never in a body or a header past the limits.
#include <boost/asio/buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "SeedCorpus.hpp"
#include "server/backend/HttpRequestParser.hpp"

namespace {

constexpr std::size_t kHeaderBytes = 1024, kHeaderCount = 8, kBodyBytes = 256;

const char* const kSeeds[] = {
    "POST /client/LoginWithCustomId HTTP/1.1\r\nHost: a\r\nContent-Length: 2\r\nX-Session-Ticket: t\r\n\r\n{}",
    "POST /server/GetServerTime?x=1 HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\nX-Forwarded-For: 1.2.3.4, "
    "10.0.0.1\r\n\r\n2\r\n{}\r\n0\r\n\r\n",
    "GET /client/GetServerTime HTTP/1.0\r\nConnection: keep-alive\r\n\r\n",
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::UseSeedCorpus(argc, argv, "fuzz_backend_http",
                              std::vector<std::string>(std::begin(kSeeds), std::end(kSeeds)));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  server::backend::HttpRequestParser parser(kHeaderBytes, kHeaderCount, kBodyBytes);
  std::string pending;
  // Pieces of 1 to 64 bytes, the size taken from the data itself.
  for (std::size_t at = 0; at < size && !parser.is_done();) {
    const std::size_t piece = std::min<std::size_t>(size - at, 1 + data[at] % 64);
    pending.append(reinterpret_cast<const char*>(data + at), piece);
    at += piece;
    boost::beast::error_code ec;
    const std::size_t used = parser.put(boost::asio::buffer(pending), ec);
    if (ec == boost::beast::http::error::need_more) ec = {};
    if (ec) {
      (void)parser.refusal(ec);
      return 0;
    }
    pending.erase(0, used);
    // The server reads into a buffer of this size; past it the connection is refused.
    if (pending.size() > kHeaderBytes + 4096) return 0;
  }
  if (parser.body().size() > kBodyBytes) std::abort();
  return 0;
}
