/*
 * Sends batches of commands to Redis over one blocking hiredis connection and copies the replies
 * into plain values. Command is a Pipeline of one, and Pipeline runs Send, which connects if
 * needed, queues the whole batch and then reads one reply per command. Whatever breaks the
 * connection goes through Fail, which frees the context, so a null context_ is the single sign
 * that the next call must connect.
 */
#include "server/rooms/RedisClient.hpp"

#include <hiredis/hiredis.h>
#include <sys/time.h>

namespace server::rooms {

namespace {

// Splits whole seconds from the rest: 1.5 becomes 1 s and 500000 us.
timeval ToTimeval(double seconds) {
  timeval tv{};
  tv.tv_sec = time_t(seconds);
  tv.tv_usec = suseconds_t((seconds - double(tv.tv_sec)) * 1e6);
  return tv;
}

// Replies nest only as deep as the commands we send make them (EVAL returns arrays of arrays);
// anything deeper is cut rather than followed.
RedisReply Copy(const redisReply* r, int depth = 0) {
  RedisReply out;
  if (!r) return out;
  switch (r->type) {
    case REDIS_REPLY_INTEGER:
      out.type = RedisReply::Type::Integer;
      out.integer = r->integer;
      break;
    case REDIS_REPLY_STRING:
      out.type = RedisReply::Type::String;
      out.text.assign(r->str, r->len);
      break;
    case REDIS_REPLY_STATUS:
      out.type = RedisReply::Type::Status;
      out.text.assign(r->str, r->len);
      break;
    case REDIS_REPLY_ERROR:
      out.type = RedisReply::Type::Error;
      out.text.assign(r->str, r->len);
      break;
    case REDIS_REPLY_ARRAY:
      out.type = RedisReply::Type::Array;
      // An array met at depth 8 keeps its type but comes back without elements.
      if (depth < 8) {
        out.elements.reserve(r->elements);
        for (size_t i = 0; i < r->elements; ++i) out.elements.push_back(Copy(r->element[i], depth + 1));
      }
      break;
    default:
      break;
  }
  return out;
}

void Append(redisContext* c, const std::vector<std::string>& args) {
  std::vector<const char*> argv;
  std::vector<size_t> lens;
  argv.reserve(args.size());
  lens.reserve(args.size());
  for (const auto& a : args) {
    argv.push_back(a.data());
    lens.push_back(a.size());
  }
  // hiredis formats the command into its own output buffer here, so the pointers into args need to
  // live only until this returns.
  redisAppendCommandArgv(c, int(args.size()), argv.data(), lens.data());
}

}  // namespace

RedisClient::RedisClient(std::string host, uint16_t port, double timeoutSeconds)
    : host_(std::move(host)), port_(port), timeoutSeconds_(timeoutSeconds) {}

RedisClient::~RedisClient() {
  if (context_) redisFree(context_);
}

void RedisClient::Fail(const std::string& what) {
  error_ = what;
  if (context_) {
    // errstr lies inside the context, so it has to be copied before the free.
    if (context_->err) error_ += std::string(": ") + context_->errstr;
    redisFree(context_);
    context_ = nullptr;
  }
}

bool RedisClient::Connect() {
  if (context_) return true;
  redisContext* c = redisConnectWithTimeout(host_.c_str(), port_, ToTimeval(timeoutSeconds_));
  if (!c) {
    error_ = "cannot allocate a Redis connection";
    return false;
  }
  context_ = c;
  if (c->err) {
    Fail("cannot reach Redis at " + Address());
    return false;
  }
  if (redisSetTimeout(c, ToTimeval(timeoutSeconds_)) != REDIS_OK) {
    Fail("cannot set the Redis timeout");
    return false;
  }
  error_.clear();
  return true;
}

bool RedisClient::Command(const std::vector<std::string>& args, RedisReply& reply) {
  std::vector<RedisReply> replies;
  if (!Pipeline({args}, replies)) return false;
  // A successful Pipeline gives one reply per command, so front() exists.
  reply = std::move(replies.front());
  return true;
}

bool RedisClient::Pipeline(const std::vector<std::vector<std::string>>& commands, std::vector<RedisReply>& replies) {
  // A connection that was open before may have died with a Redis that has since come back: one
  // more try on a new connection (every command we send may be repeated).
  const bool wasOpen = context_ != nullptr;
  if (Send(commands, replies)) return true;
  // The failed Send left context_ null, so this one connects afresh. A connection that was new the
  // first time gets no second try.
  return wasOpen && Send(commands, replies);
}

bool RedisClient::Send(const std::vector<std::vector<std::string>>& commands, std::vector<RedisReply>& replies) {
  replies.clear();
  if (!Connect()) return false;
  for (const auto& args : commands) Append(context_, args);
  for (size_t i = 0; i < commands.size(); ++i) {
    void* raw = nullptr;
    // The first call also writes out the queued commands. A Redis error reply still arrives as
    // REDIS_OK and is copied as type Error.
    if (redisGetReply(context_, &raw) != REDIS_OK || !raw) {
      Fail("lost the connection to Redis at " + Address());
      replies.clear();
      return false;
    }
    replies.push_back(Copy(static_cast<redisReply*>(raw)));
    freeReplyObject(raw);
  }
  return true;
}

}  // namespace server::rooms
