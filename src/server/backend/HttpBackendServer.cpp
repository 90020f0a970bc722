#include "server/backend/HttpBackendServer.hpp"

#include <sys/socket.h>

#include <array>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/read.hpp>
#include <chrono>
#include <list>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include "protocol/backend/BackendJson.hpp"
#include "protocol/backend/BackendOperation.hpp"
#include "server/backend/BackendLimits.hpp"
#include "server/backend/BackendService.hpp"
#include "server/backend/HttpRequestParser.hpp"

namespace server::backend {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using namespace protocol::backend;

namespace {

// After a refusal the client may still be sending (a client that writes its whole body before it
// reads, as most do); reading and dropping up to this much before the close lets the answer arrive
// instead of a reset. It costs bandwidth for a moment, never memory.
constexpr std::size_t kLingerBytes = 4 << 20;
constexpr auto kLingerTime = std::chrono::seconds(2);
constexpr std::size_t kReadChunk = 4096;
// Admission refusals and evictions are written as one summary line at most this often.
constexpr auto kAdmissionSummaryInterval = std::chrono::seconds(10);

const char* Reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 409:
      return "Conflict";
    case 413:
      return "Content Too Large";
    case 429:
      return "Too Many Requests";
    case 431:
      return "Request Header Fields Too Large";
    case 503:
      return "Service Unavailable";
    default:
      // The status may come from the service, so an unlisted one still needs a phrase: 502 gives
      // "Internal Server Error", 418 gives "Error".
      return status >= 500 ? "Internal Server Error" : "Error";
  }
}

std::string ErrorBody(ErrorCode code, const std::string& message, const std::string& details = {}) {
  return EncodeError(BackendError::Make(code, message, details));
}

// Ready-made JSON text for the details of an error; Limit(100) gives {"limit":100}.
std::string Limit(std::size_t n) { return "{\"limit\":" + std::to_string(n) + "}"; }

// A dual-stack IPv6 socket reports an IPv4 client in v4-mapped form. Reducing that to the plain
// IPv4 text gives one client one spelling, which the per-address counts and the comparison with
// the trusted proxies rely on.
std::string AddressText(const asio::ip::address& a) {
  if (a.is_v6() && a.to_v6().is_v4_mapped())
    return asio::ip::make_address_v4(asio::ip::v4_mapped, a.to_v6()).to_string();
  return a.to_string();
}

class Connection;

}  // namespace

struct HttpBackendServer::Impl {
  explicit Impl(BackendService& s)
      : service(s),
        limits(s.config().limits),
        trusted(s.config().trustedProxies),
        ios(MakeContexts(limits, s.store().database().dialect())),
        acceptor(*ios[0]),
        acceptRetry(*ios[0]),
        metricsAcceptor(*ios[0]) {}

  // One io_context per thread, each run by its thread alone: a connection lives on one of them, so
  // its steps never hand over between threads (a shared context woke a second thread for nearly
  // every step, which cost more CPU than the calls themselves).
  static std::vector<std::unique_ptr<asio::io_context>> MakeContexts(const BackendConfig::Limits& l,
                                                                     SqlDialect dialect) {
    std::size_t n = l.httpThreads;
    // hardware_concurrency may return 0 when the count is unknown; at least one context is needed
    // because the acceptor uses ios[0].
    if (n == 0) n = std::max(1u, std::thread::hardware_concurrency());
    // Only the automatic count is capped for SQLite; a configured httpThreads is taken as it is.
    if (l.httpThreads == 0 && dialect == SqlDialect::Sqlite) n = std::min(n, kSqliteHttpThreads);
    std::vector<std::unique_ptr<asio::io_context>> out;
    for (std::size_t i = 0; i < n; ++i) out.push_back(std::make_unique<asio::io_context>(1));
    return out;
  }

  BackendService& service;
  const BackendConfig::Limits& limits;
  const std::vector<std::string> trusted;
  // Declared before the io_contexts: connections still queued in them count themselves out on their
  // destruction.
  std::function<void(std::string_view)> log;
  std::mutex countsMutex;
  std::unordered_map<std::string, std::size_t> perAddress;
  std::size_t open = 0;
  // Connections waiting for a request (the first, or the next on a kept-alive one, or one still
  // arriving), the longest waiting first. When the server is full the first of them is closed to let
  // a newcomer in, so idle connections can never lock others out.
  std::list<std::weak_ptr<Connection>> waiting;
  // What admission did since the last summary line.
  struct Tally {
    std::size_t evicted = 0, overAddressLimit = 0, full = 0;
    bool any() const { return evicted + overAddressLimit + full > 0; }
  } tally;
  std::chrono::steady_clock::time_point lastSummary{};
  asio::steady_timer* summaryTimer = nullptr;

  std::vector<std::unique_ptr<asio::io_context>> ios;
  tcp::acceptor acceptor;  // on the first context
  asio::steady_timer acceptRetry;
  std::size_t nextContext = 0;
  int port = 0;
  tcp::acceptor metricsAcceptor;  // on the first context too; closed unless bound
  int metricsPort = 0;

  bool Trusted(const std::string& address) const {
    for (const auto& t : trusted)
      if (t == address) return true;
    return false;
  }
  void Log(const std::string& line) {
    if (log) log(line);
  }

  // Counts a new connection in, closing the longest-waiting idle one when the server is full; an
  // admission refused counts nothing. Runs on the acceptor's thread.
  enum class Admission { Ok, TooManyFromAddress, TooMany };
  Admission Admit(const std::string& address);
  // A connection's end; `evicted` ones gave their place away already.
  void Leave(const std::string& address, bool evicted, std::list<std::weak_ptr<Connection>>::iterator waitingAt,
             bool isWaiting) {
    std::lock_guard lock(countsMutex);
    if (!evicted) --open;
    metrics().OpenConnections(static_cast<std::int64_t>(open));
    if (isWaiting) waiting.erase(waitingAt);
    if (auto it = perAddress.find(address); it != perAddress.end() && --it->second == 0) perAddress.erase(it);
  }
  // One line for what admission did since the last one: at once when the last is an interval old,
  // else when the summary timer comes round. Call without countsMutex held.
  void Summarise(bool timerDue);
  void ArmSummaryTimer();

  void Accept();
  void AcceptMetrics();
  BackendMetrics& metrics() { return service.metrics(); }
};

namespace {

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  using Impl = HttpBackendServer::Impl;
  Connection(Impl& server, tcp::socket socket, std::string address)
      : server_(server), stream_(std::move(socket)), address_(std::move(address)), buffer_(MaxBuffer(server.limits)) {}
  ~Connection() { server_.Leave(address_, evicted_, waitingAt_, isWaiting_); }

  // Called by admission with the server's countsMutex held, from the acceptor's thread: the close
  // itself runs on this connection's own thread.
  void EvictLocked() {
    evicted_ = true;
    isWaiting_ = false;
    asio::post(stream_.get_executor(), [self = shared_from_this()] { self->Close(); });
  }

  void Start() {
    beast::error_code ec;
    stream_.socket().set_option(tcp::no_delay(true), ec);
    WaitForRequest();
  }

 private:
  // Room for a header at its limit plus one read: a limit of 8192 gives 8192 + 4096 = 12288 bytes.
  // The flat_buffer refuses to grow past this.
  static std::size_t MaxBuffer(const BackendConfig::Limits& l) { return l.maxHeaderBytes + kReadChunk; }
  std::chrono::seconds Deadline() const { return std::chrono::seconds(server_.limits.requestDeadlineSeconds); }

  // The place in the server's list of waiting connections; false when the connection was closed to
  // admit another and must end.
  bool StartWaiting() {
    std::lock_guard lock(server_.countsMutex);
    if (evicted_) return false;
    if (!isWaiting_) {
      waitingAt_ = server_.waiting.insert(server_.waiting.end(), weak_from_this());
      isWaiting_ = true;
    }
    return true;
  }
  bool StopWaiting() {
    std::lock_guard lock(server_.countsMutex);
    if (evicted_) return false;
    if (isWaiting_) server_.waiting.erase(waitingAt_);
    isWaiting_ = false;
    return true;
  }

  // Between requests the idle timeout holds; the request's deadline starts with its first byte.
  void WaitForRequest() {
    if (!StartWaiting()) return Close();
    parser_.emplace(server_.limits.maxHeaderBytes, server_.limits.maxHeaderCount, server_.limits.maxBodyBytes);
    if (buffer_.size() > 0) return ReadRequest();
    stream_.expires_after(std::chrono::seconds(server_.limits.idleTimeoutSeconds));
    stream_.async_read_some(buffer_.prepare(kReadChunk),
                            [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                              if (ec) return self->Close();
                              self->buffer_.commit(n);
                              self->ReadRequest();
                            });
  }

  void ReadRequest() {
    stream_.expires_after(Deadline());
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRequest(ec); });
  }

  void OnRequest(beast::error_code ec) {
    if (ec) {
      switch (parser_->refusal(ec)) {
        case HttpRequestParser::Refusal::BodyTooLarge:
          return Refuse(413, ErrorCode::RequestTooLarge, "request body is too large",
                        Limit(server_.limits.maxBodyBytes));
        case HttpRequestParser::Refusal::HeaderTooLarge:
          return Refuse(431, ErrorCode::RequestTooLarge, "request header is too large",
                        Limit(server_.limits.maxHeaderBytes));
        case HttpRequestParser::Refusal::TooManyHeaders:
          return Refuse(431, ErrorCode::RequestTooLarge, "too many header lines", Limit(server_.limits.maxHeaderCount));
        case HttpRequestParser::Refusal::None:
          break;
      }
      if (ec == beast::error::timeout) {
        server_.Log("(http) request deadline passed; connection closed");
        return Close();
      }
      if (ec.category() == beast::error_code(http::error::end_of_stream).category() &&
          ec != http::error::end_of_stream && ec != http::error::partial_message)
        return Refuse(400, ErrorCode::InvalidRequest, "malformed HTTP request");
      return Close();  // the peer went away
    }
    // A whole request: no longer idle, so never closed to admit another while it is served.
    if (!StopWaiting()) return Close();
    keepAlive_ = parser_->keep_alive();
    const std::string& path = parser_->path();
    const OperationInfo* op = FindOperation(path);
    if (parser_->method() != http::verb::post) {
      Count(op, op ? 405 : 404);
      if (op)
        return Answer(405, ErrorBody(ErrorCode::InvalidRequest, "use POST for " + path, R"({"allow":"POST"})"),
                      "Allow: POST\r\n");
      return Answer(404, ErrorBody(ErrorCode::UnknownOperation, "no such operation"));
    }
    BackendCall call;
    call.path = path;
    call.body = std::move(parser_->body());
    call.sessionTicket = parser_->sessionTicket();
    call.serverCredential = parser_->serverCredential();
    call.clientAddress = ClientAddress();
    BackendReply reply = server_.service.Handle(call);
    Answer(reply.status, std::move(reply.body));
  }

  // The proxy's X-Forwarded-For names the client only when the connection comes from a trusted
  // proxy; its last entry is the one that proxy wrote.
  std::string ClientAddress() const {
    const std::string& forwarded = parser_->forwardedFor();
    if (forwarded.empty() || !server_.Trusted(address_)) return address_;
    std::string_view last(forwarded);
    // From "a, b" this keeps " b", and the loops below strip the blanks around it.
    if (const auto comma = last.rfind(','); comma != std::string_view::npos) last.remove_prefix(comma + 1);
    while (!last.empty() && (last.front() == ' ' || last.front() == '\t')) last.remove_prefix(1);
    while (!last.empty() && (last.back() == ' ' || last.back() == '\t')) last.remove_suffix(1);
    beast::error_code ec;
    const auto a = asio::ip::make_address(std::string(last), ec);
    // An entry that is not a plain IP address, such as a host name, falls back to the address of
    // the proxy itself.
    return ec ? address_ : AddressText(a);
  }

  // An answer the HTTP layer makes by itself, for the metrics (the service counts the rest).
  void Count(const OperationInfo* op, int status) {
    server_.metrics().Request(op ? static_cast<std::size_t>(op - Operations().data()) : BackendMetrics::kNoOperation,
                              status, 0);
  }

  void Refuse(int status, ErrorCode code, const std::string& message, const std::string& details = {}) {
    Count(nullptr, status);
    server_.Log("(http) " + std::to_string(status) + " " + std::string(ErrorName(code)) + ": " + message);
    keepAlive_ = false;
    Answer(status, ErrorBody(code, message, details), {}, true);
  }

  // body_ and head_ are members because async_write reads them after this function has returned;
  // they must stay untouched until its handler runs. Each line in extraHeaders has to bring its
  // own line end, as "Allow: POST\r\n" does. Content-Length is taken before the body is cleared
  // for HEAD.
  void Answer(int status, std::string body, std::string_view extraHeaders = {}, bool linger = false) {
    body_ = std::move(body);
    head_ = "HTTP/1.1 ";
    head_ += std::to_string(status);
    head_ += ' ';
    head_ += Reason(status);
    head_ += "\r\nContent-Type: application/json\r\nContent-Length: ";
    head_ += std::to_string(body_.size());
    head_ += keepAlive_ ? "\r\nConnection: keep-alive\r\n" : "\r\nConnection: close\r\n";
    head_ += extraHeaders;
    head_ += "\r\n";
    // An answer to HEAD has no body, though its length is the one GET would have had.
    if (parser_ && parser_->is_header_done() && parser_->method() == http::verb::head) body_.clear();
    // The request's deadline also bounds the answer: a client that does not read cannot hold on.
    const std::array<asio::const_buffer, 2> buffers{asio::buffer(head_), asio::buffer(body_)};
    asio::async_write(stream_, buffers, [self = shared_from_this(), linger](beast::error_code ec, std::size_t) {
      if (ec) return self->Close();
      if (linger) return self->Linger();
      if (!self->keepAlive_) return self->Close();
      self->WaitForRequest();
    });
  }

  void Linger() {
    beast::error_code ec;
    // Closing only the sending side tells the client that the answer is complete, while its
    // remaining bytes can still be read.
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    stream_.expires_after(kLingerTime);
    Drain();
  }
  void Drain() {
    if (!scratch_) scratch_ = std::make_unique<char[]>(kReadChunk);
    stream_.async_read_some(asio::buffer(scratch_.get(), kReadChunk),
                            [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                              self->drained_ += n;
                              // With full reads of 4096 bytes the 4 MiB bound is reached after
                              // 1024 rounds. An error here includes the client's own close and the
                              // linger timeout.
                              if (ec || self->drained_ >= kLingerBytes) return self->Close();
                              self->Drain();
                            });
  }

  void Close() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
    stream_.close();
  }

  Impl& server_;
  beast::tcp_stream stream_;
  std::string address_;
  beast::flat_buffer buffer_;
  std::optional<HttpRequestParser> parser_;
  bool keepAlive_ = false;
  std::string head_, body_;
  std::unique_ptr<char[]> scratch_;  // only while lingering
  std::size_t drained_ = 0;
  // Under the server's countsMutex.
  bool evicted_ = false;
  bool isWaiting_ = false;
  std::list<std::weak_ptr<Connection>>::iterator waitingAt_;
};

// One scrape of the metrics endpoint: a GET, its answer, the close.
class MetricsConnection : public std::enable_shared_from_this<MetricsConnection> {
 public:
  MetricsConnection(BackendMetrics& metrics, tcp::socket socket)
      : metrics_(metrics), stream_(std::move(socket)), parser_(kMetricsHeaderBytes, 64, 0) {}
  void Start() {
    stream_.expires_after(std::chrono::seconds(10));
    http::async_read(stream_, buffer_, parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return self->stream_.close();
      self->Answer();
    });
  }

 private:
  static constexpr std::size_t kMetricsHeaderBytes = 8192;
  void Answer() {
    const bool scrape = parser_.method() == http::verb::get && parser_.path() == "/metrics";
    const std::string body = scrape ? metrics_.Render() : std::string("only GET /metrics here\n");
    text_ = std::string(scrape ? "HTTP/1.1 200 OK" : "HTTP/1.1 404 Not Found") +
            "\r\nContent-Type: text/plain; version=0.0.4\r\nContent-Length: " + std::to_string(body.size()) +
            "\r\nConnection: close\r\n\r\n" + body;
    asio::async_write(stream_, asio::buffer(text_), [self = shared_from_this()](beast::error_code, std::size_t) {
      beast::error_code ignored;
      self->stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
      self->stream_.close();
    });
  }
  BackendMetrics& metrics_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  HttpRequestParser parser_;
  std::string text_;
};

bool Listen(tcp::acceptor& acceptor, asio::io_context& io, const std::string& host, int port) {
  beast::error_code ec;
  tcp::resolver resolver(io);
  const auto endpoints = resolver.resolve(host, std::to_string(port), tcp::resolver::passive, ec);
  if (ec || endpoints.empty()) return false;
  const tcp::endpoint endpoint = endpoints.begin()->endpoint();
  acceptor.open(endpoint.protocol(), ec);
  if (ec) return false;
  // SO_REUSEADDR only, never SO_REUSEPORT: a second backend on a port in use must fail to start.
  acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(kHttpListenBacklog, ec);
  if (ec) {
    acceptor.close(ec);
    return false;
  }
  return true;
}

}  // namespace

void HttpBackendServer::Impl::AcceptMetrics() {
  metricsAcceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
    if (ec == asio::error::operation_aborted) return;
    if (!ec) std::make_shared<MetricsConnection>(metrics(), std::move(socket))->Start();
    AcceptMetrics();
  });
}

HttpBackendServer::Impl::Admission HttpBackendServer::Impl::Admit(const std::string& address) {
  Admission result = Admission::Ok;
  {
    std::lock_guard lock(countsMutex);
    std::size_t* fromAddress = nullptr;
    if (!Trusted(address)) {
      fromAddress = &perAddress[address];
      if (*fromAddress >= limits.maxConnectionsPerAddress) result = Admission::TooManyFromAddress;
    }
    while (result == Admission::Ok && open >= limits.maxConnections) {
      if (waiting.empty()) {
        if (fromAddress && *fromAddress == 0) perAddress.erase(address);
        result = Admission::TooMany;
        break;
      }
      const auto oldest = waiting.front().lock();
      waiting.pop_front();
      if (!oldest) continue;  // on its way out already
      oldest->EvictLocked();
      --open;  // its place is the newcomer's
      ++tally.evicted;
      metrics().Admitted(BackendMetrics::Admission::Evicted);
    }
    if (result == Admission::Ok) {
      if (fromAddress) ++*fromAddress;
      ++open;
      metrics().OpenConnections(static_cast<std::int64_t>(open));
    } else {
      const bool full = result == Admission::TooMany;
      ++(full ? tally.full : tally.overAddressLimit);
      metrics().Admitted(full ? BackendMetrics::Admission::Full : BackendMetrics::Admission::OverAddressLimit);
    }
  }
  if (result != Admission::Ok || tally.evicted > 0) Summarise(false);
  return result;
}

void HttpBackendServer::Impl::Summarise(bool timerDue) {
  std::string line;
  {
    std::lock_guard lock(countsMutex);
    const auto now = std::chrono::steady_clock::now();
    if (!tally.any() || (!timerDue && now - lastSummary < kAdmissionSummaryInterval)) return;
    line = "(http) connections since the last summary: " + std::to_string(tally.evicted) +
           " idle connections closed to admit new ones, " + std::to_string(tally.overAddressLimit) +
           " refused over the per-address limit of " + std::to_string(limits.maxConnectionsPerAddress) + ", " +
           std::to_string(tally.full) + " refused with the server full (" + std::to_string(limits.maxConnections) +
           " open, none idle)";
    tally = {};
    lastSummary = now;
  }
  Log(line);
}

void HttpBackendServer::Impl::ArmSummaryTimer() {
  summaryTimer->expires_after(kAdmissionSummaryInterval);
  summaryTimer->async_wait([this](beast::error_code ec) {
    if (ec) return;
    Summarise(true);
    ArmSummaryTimer();
  });
}

void HttpBackendServer::Impl::Accept() {
  // With three contexts the sockets go to 0, 1, 2, 0 and so on. The turn is taken before the
  // accept, so a failed accept uses one up too.
  asio::io_context& target = *ios[nextContext++ % ios.size()];
  acceptor.async_accept(target, [this](beast::error_code ec, tcp::socket socket) {
    if (ec == asio::error::operation_aborted) return;
    if (ec) {
      // Out of descriptors or the like: try again shortly rather than spin.
      acceptRetry.expires_after(std::chrono::milliseconds(50));
      acceptRetry.async_wait([this](beast::error_code e) {
        if (!e) Accept();
      });
      // Returns without the Accept below, since the timer will make that call; otherwise two
      // accept chains would run side by side.
      return;
    }
    beast::error_code peerError;
    const auto peer = socket.remote_endpoint(peerError);
    // A peer that has already gone has no remote endpoint; its socket is dropped uncounted and
    // accepting goes on.
    if (!peerError) {
      const std::string address = AddressText(peer.address());
      const Admission admission = Admit(address);
      if (admission == Admission::Ok) {
        // Start is called on the first context's thread, but the socket belongs to the target
        // context, so the handlers run there.
        std::make_shared<Connection>(*this, std::move(socket), address)->Start();
      } else {
        // Answered without waiting: one send that fits the socket buffer, then the close.
        const bool perAddress = admission == Admission::TooManyFromAddress;
        const std::string body =
            perAddress ? ErrorBody(ErrorCode::RateLimited, "too many connections from this address",
                                   Limit(limits.maxConnectionsPerAddress))
                       : ErrorBody(ErrorCode::RateLimited, "too many connections", Limit(limits.maxConnections));
        // 429 tells a client that its own address holds too many connections, 503 that the server
        // as a whole is full.
        const int status = perAddress ? 429 : 503;
        const std::string text =
            "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) +
            "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
            "\r\nConnection: close\r\n\r\n" + body;
        (void)::send(socket.native_handle(), text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        beast::error_code ignored;
        socket.shutdown(tcp::socket::shutdown_both, ignored);
        socket.close(ignored);
      }
    }
    Accept();
  });
}

HttpBackendServer::HttpBackendServer(BackendService& service) : impl_(std::make_unique<Impl>(service)) {}

// Stop does not wait, so Run must have returned before the destruction: its threads still use
// impl_.
HttpBackendServer::~HttpBackendServer() { Stop(); }

bool HttpBackendServer::Bind(const std::string& host, int port) {
  if (!Listen(impl_->acceptor, *impl_->ios[0], host, port)) return false;
  beast::error_code ec;
  impl_->port = impl_->acceptor.local_endpoint(ec).port();
  return !ec;
}

int HttpBackendServer::port() const { return impl_->port; }

bool HttpBackendServer::BindMetrics(const std::string& host, int port) {
  if (!Listen(impl_->metricsAcceptor, *impl_->ios[0], host, port)) return false;
  beast::error_code ec;
  impl_->metricsPort = impl_->metricsAcceptor.local_endpoint(ec).port();
  return !ec;
}

int HttpBackendServer::metricsPort() const { return impl_->metricsPort; }

// Connections call this from the threads of all contexts, possibly at once, so the function has to
// be thread-safe.
void HttpBackendServer::SetLog(std::function<void(std::string_view)> log) { impl_->log = std::move(log); }

void HttpBackendServer::Run() {
  asio::steady_timer summaryTimer(*impl_->ios[0]);
  impl_->summaryTimer = &summaryTimer;
  impl_->ArmSummaryTimer();
  impl_->Accept();
  if (impl_->metricsAcceptor.is_open()) impl_->AcceptMetrics();
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> busy;
  for (auto& io : impl_->ios) busy.push_back(asio::make_work_guard(*io));
  std::vector<std::thread> pool;
  for (std::size_t i = 1; i < impl_->ios.size(); ++i) pool.emplace_back([this, i] { impl_->ios[i]->run(); });
  impl_->ios[0]->run();
  // The first context stops only through Stop(), which stops them all.
  for (auto& t : pool) t.join();
}

// Pending handlers are not run but destroyed later with their contexts. A stopped context stays
// stopped, so a further Run would return without serving.
void HttpBackendServer::Stop() {
  for (auto& io : impl_->ios) io->stop();
}

}  // namespace server::backend
