/*
 * Derives a fixed-size key from the pepper once, then uses it to turn a domain and a secret into a
 * repeatable hash that can serve as a lookup key. Tickets and comparisons are static and do not
 * use that key.
 */
#include "server/backend/SecretHash.hpp"

#include <sodium.h>

#include <stdexcept>

#include "protocol/backend/Base64.hpp"

namespace server::backend {

SecretHash::SecretHash(std::string_view pepper) {
  if (sodium_init() < 0) throw std::runtime_error("libsodium failed to start");
  // Hashing the pepper first lets it have any length while the key stays 32 bytes.
  crypto_generichash(key_, sizeof key_, reinterpret_cast<const unsigned char*>(pepper.data()), pepper.size(), nullptr,
                     0);
}

std::string SecretHash::Of(std::string_view domain, std::string_view secret) const {
  crypto_generichash_state state;
  crypto_generichash_init(&state, key_, sizeof key_, 32);
  crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(domain.data()), domain.size());
  const unsigned char separator = 0;
  // The zero byte keeps ("ab", "c") and ("a", "bc") from hashing alike, provided domains contain
  // no zero byte.
  crypto_generichash_update(&state, &separator, 1);
  crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(secret.data()), secret.size());
  unsigned char out[32];
  crypto_generichash_final(&state, out, sizeof out);
  return protocol::backend::EncodeHex(std::string_view(reinterpret_cast<const char*>(out), sizeof out));
}

std::string SecretHash::NewTicket() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium failed to start");
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  return protocol::backend::EncodeBase64(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes), true);
}

bool SecretHash::Equal(std::string_view a, std::string_view b) {
  unsigned char ha[32], hb[32];
  // sodium_memcmp needs equal lengths, so both inputs are first reduced to 32-byte digests.
  crypto_generichash(ha, sizeof ha, reinterpret_cast<const unsigned char*>(a.data()), a.size(), nullptr, 0);
  crypto_generichash(hb, sizeof hb, reinterpret_cast<const unsigned char*>(b.data()), b.size(), nullptr, 0);
  return sodium_memcmp(ha, hb, sizeof ha) == 0;
}

}  // namespace server::backend
