#pragma once
// What the backend keeps instead of secrets: keyed BLAKE2b hashes (hex), and the random session
// tickets it hands out.
#include <string>
#include <string_view>

namespace server::backend {

class SecretHash {
 public:
  // `pepper` keys the hash of low-entropy ids (a custom id), so a copied database cannot be
  // searched offline for them.
  explicit SecretHash(std::string_view pepper);
  std::string Of(std::string_view domain, std::string_view secret) const;
  // 32 random bytes as URL-safe base64: a new session ticket.
  static std::string NewTicket();
  // Constant-time equality of two secrets.
  static bool Equal(std::string_view a, std::string_view b);

 private:
  unsigned char key_[32];
};

}  // namespace server::backend
