#pragma once
// Checks sign-in server auth codes. The built-in provider accepts the codes of SignInCode: right MAC
// with the configured secret, not expired, not older than the code lifetime allows, used once.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace server::backend {

struct SignInIdentity {
  std::string subject;
  std::string displayName;
};

class SignInProvider {
 public:
  virtual ~SignInProvider() = default;
  virtual std::optional<SignInIdentity> Verify(std::string_view code) = 0;
};

class SignedCodeProvider final : public SignInProvider {
 public:
  // `consume(nonce, expiresUnixSeconds)` records a nonce and says whether it was new.
  SignedCodeProvider(std::string secret, std::int64_t maxAgeSeconds, std::function<std::int64_t()> nowUnixMicros,
                     std::function<bool(const std::string&, std::int64_t)> consume);
  std::optional<SignInIdentity> Verify(std::string_view code) override;

 private:
  std::string secret_;
  std::int64_t maxAgeSeconds_;
  std::function<std::int64_t()> now_;
  std::function<bool(const std::string&, std::int64_t)> consume_;
};

}  // namespace server::backend
