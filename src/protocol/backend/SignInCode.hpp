#pragma once
// The sign-in server auth code the desktop sign-in layer mints and the backend's built-in provider
// accepts: "v1.<payload>.<mac>", payload = base64url of {"sub","name","exp","nonce"}, mac = base64url
// of HMAC-SHA-256 over the payload text with a key derived from the shared secret.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace protocol::backend {

struct SignInClaims {
  std::string subject;       // the sign-in account's stable id
  std::string displayName;   // its user name, may be empty
  std::int64_t expires = 0;  // unix seconds
  std::string nonce;         // makes each code single-use
};

class SignInCode {
 public:
  // A fresh code for `subject`, valid until `expires` (unix seconds), with a random nonce.
  static std::string Mint(std::string_view secret, std::string_view subject, std::string_view displayName,
                          std::int64_t expires);
  // The claims of a code whose MAC is right; nothing for anything else. Expiry and single use are the
  // caller's checks.
  static std::optional<SignInClaims> Verify(std::string_view secret, std::string_view code);
};

}  // namespace protocol::backend
