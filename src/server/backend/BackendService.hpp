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
#include "server/backend/BackendMetrics.hpp"
#include "server/backend/BackendStore.hpp"
#include "server/backend/RateLimiter.hpp"
#include "server/backend/SecretHash.hpp"
#include "server/backend/SignInProvider.hpp"

namespace protocol::backend {
struct InfoRequestParameters;
struct InfoResultPayload;
}  // namespace protocol::backend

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
  // What Handle counts, and what the HTTP layer adds to it.
  BackendMetrics& metrics() { return metrics_; }
  BackendStore& store() { return store_; }

  // One bounded batch of deleting expired sessions and sign-in nonces (the program runs it on a timer,
  // off the request path); the rows deleted.
  std::int64_t Sweep();

  static std::string FormatPlayerId(std::int64_t id);
  static std::optional<std::int64_t> ParsePlayerId(std::string_view text);

 private:
  struct Context;
  // One line per operation: each below decodes its request, does its work and encodes its result.
  std::string Dispatch(Context& ctx);
  std::string LoginWithCustomId(Context& ctx);
  std::string LoginWithSignIn(Context& ctx);
  std::string LinkSignInAccount(Context& ctx);
  std::string UpdateDisplayName(Context& ctx);
  std::string GetCatalogItems(Context& ctx);
  std::string GetServerTime(Context& ctx);
  std::string ServerGetServerTime(Context& ctx);
  std::string GetUserInventory(Context& ctx);
  std::string PurchaseItem(Context& ctx);
  std::string UpdatePlayerStatistics(Context& ctx);
  std::string GetLeaderboard(Context& ctx);
  std::string GetLeaderboardAroundPlayer(Context& ctx);
  std::string ValidateSession(Context& ctx);
  std::string RedeemStoreReceipt(Context& ctx);
  std::string ServerAuthenticateSessionTicket(Context& ctx);
  std::string ServerAddUserVirtualCurrency(Context& ctx);

  // Steps several operations share.
  std::string Login(Context& ctx, IdentityKind kind, const std::string& keyHash, bool create,
                    const protocol::backend::InfoRequestParameters& info);
  // `known`: what the login read already (the account's row, its inventory).
  protocol::backend::InfoResultPayload Payload(SqlTransaction& tx, const Context& ctx, std::int64_t playerId,
                                               const protocol::backend::InfoRequestParameters& info,
                                               const BackendStore::LoginOutcome& known);
  std::string SignInSubject(const std::string& code);
  StatisticKey StatisticKeyOf(const Context& ctx, const std::string& name) const;
  std::string TimeResult(const Context& ctx) const;
  static std::string Ranks(const std::vector<StoredRank>& entries, std::int64_t period);

  // Runs `work(tx)` in one transaction.
  template <class F>
  void Transact(F&& work);
  // One transaction that checks the call's session ticket (setting the context's player) and then
  // runs `work(tx)`.
  template <class F>
  void WithSession(Context& ctx, F&& work);

  BackendConfig config_;
  BackendStore store_;
  BackendClock clock_;
  SecretHash hash_;
  RateLimiter limiter_;        // clients, per address
  RateLimiter serverLimiter_;  // calls with the right server credential, per address
  std::unique_ptr<SignInProvider> signIn_;
  std::function<void(std::string_view)> log_;
  BackendMetrics metrics_;
};

}  // namespace server::backend
