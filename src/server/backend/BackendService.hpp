#pragma once
// The backend's core: takes a BackendCall (operation path, JSON body, ticket or server credential)
// and answers a BackendReply. It knows nothing of HTTP, so the HTTP server and the in-process
// transport share it unchanged.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "protocol/backend/BackendCall.hpp"
#include "server/backend/BackendConfig.hpp"
#include "server/backend/BackendStore.hpp"
#include "server/backend/RateLimiter.hpp"
#include "server/backend/SecretHash.hpp"
#include "server/backend/SignInProvider.hpp"

namespace server::backend {

// Unix microseconds, UTC. Tests inject their own.
using BackendClock = std::function<std::int64_t()>;
std::int64_t SystemUnixMicros();

class BackendService {
 public:
  // `signIn` null: the built-in provider over the configured sign-in secret.
  BackendService(BackendConfig config, std::shared_ptr<SqlDatabase> db, BackendClock clock = SystemUnixMicros,
                 std::unique_ptr<SignInProvider> signIn = nullptr);
  ~BackendService();

  // Thread-safe; never throws.
  protocol::backend::BackendReply Handle(const protocol::backend::BackendCall& call);

  // One line per call (operation, status, error name, time taken); never a ticket, id, credential
  // or receipt.
  void SetLog(std::function<void(std::string_view)> log) { log_ = std::move(log); }

  const BackendConfig& config() const { return config_; }
  BackendStore& store() { return store_; }

  static std::string FormatPlayerId(std::int64_t id);
  static std::optional<std::int64_t> ParsePlayerId(std::string_view text);

 private:
  struct Context;
  std::string Dispatch(Context& ctx);

  BackendConfig config_;
  BackendStore store_;
  BackendClock clock_;
  SecretHash hash_;
  RateLimiter limiter_;
  std::unique_ptr<SignInProvider> signIn_;
  std::function<void(std::string_view)> log_;
};

}  // namespace server::backend
