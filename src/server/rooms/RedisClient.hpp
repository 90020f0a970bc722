#pragma once
// One blocking connection to Redis (hiredis), for the cluster directory's own thread and for the
// claims a host makes while it places a room. Every call is bounded by the connect and command
// timeouts; a failure closes the connection, says why in Error(), and the next call reconnects.
// Not thread-safe: each thread uses its own client.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct redisContext;

namespace server::rooms {

// A reply as plain values: hiredis' tree copied out, so nothing of the library leaks.
struct RedisReply {
  enum class Type : uint8_t { Nil, Integer, String, Status, Error, Array } type = Type::Nil;
  int64_t integer = 0;
  std::string text;  // String, Status, Error
  std::vector<RedisReply> elements;

  bool IsError() const { return type == Type::Error; }
};

class RedisClient {
 public:
  RedisClient(std::string host, uint16_t port, double timeoutSeconds);
  ~RedisClient();
  RedisClient(const RedisClient&) = delete;
  RedisClient& operator=(const RedisClient&) = delete;

  // One command; every argument is sent binary safe. False (Error() set) when Redis could not be
  // reached or the connection broke; a Redis error reply is a reply (true, type Error).
  bool Command(const std::vector<std::string>& args, RedisReply& reply);
  // Several commands in one round trip; replies in order. False as Command. Every command may be
  // sent twice (once more after a broken connection), so each must be safe to repeat.
  bool Pipeline(const std::vector<std::vector<std::string>>& commands, std::vector<RedisReply>& replies);

  bool Connected() const { return context_ != nullptr; }
  const std::string& Error() const { return error_; }
  std::string Address() const { return host_ + ":" + std::to_string(port_); }

 private:
  bool Connect();
  bool Send(const std::vector<std::vector<std::string>>& commands, std::vector<RedisReply>& replies);
  void Fail(const std::string& what);

  std::string host_;
  uint16_t port_;
  double timeoutSeconds_;
  redisContext* context_ = nullptr;
  std::string error_;
};

}  // namespace server::rooms
