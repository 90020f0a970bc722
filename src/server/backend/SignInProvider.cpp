/*
 * Turns a signed code into an identity by passing it through checks that each end in nullopt on
 * failure. Without a configured secret, every code is refused.
 */
#include "server/backend/SignInProvider.hpp"

#include "protocol/backend/SignInCode.hpp"

namespace server::backend {

SignedCodeProvider::SignedCodeProvider(std::string secret, std::int64_t maxAgeSeconds,
                                       std::function<std::int64_t()> nowUnixMicros,
                                       std::function<bool(const std::string&, std::int64_t)> consume)
    : secret_(std::move(secret)),
      maxAgeSeconds_(maxAgeSeconds),
      now_(std::move(nowUnixMicros)),
      consume_(std::move(consume)) {}

std::optional<SignInIdentity> SignedCodeProvider::Verify(std::string_view code) {
  if (secret_.empty()) return std::nullopt;
  const auto claims = protocol::backend::SignInCode::Verify(secret_, code);
  if (!claims) return std::nullopt;
  const std::int64_t now = now_() / 1000000;
  // Expired, or minted to live longer than codes may: refused either way.
  if (claims->expires <= now || claims->expires > now + maxAgeSeconds_) return std::nullopt;
  // Comes last because it records the nonce: a code refused earlier does not use it up.
  if (!consume_(claims->nonce, claims->expires)) return std::nullopt;
  return SignInIdentity{claims->subject, claims->displayName};
}

}  // namespace server::backend
