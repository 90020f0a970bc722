/*
 * Turns a set of claims into a signed text code and back, keeping no state between calls. Mint
 * writes the claims as JSON, encodes them and appends a MAC over the encoded text. Verify
 * recomputes that MAC with the same secret, and decodes and parses the payload only once the two
 * match.
 */
#include "protocol/backend/SignInCode.hpp"

#include <sodium.h>

#include <nlohmann/json.hpp>

#include "protocol/backend/Base64.hpp"

namespace protocol::backend {

namespace {

constexpr std::string_view kPrefix = "v1.";

// Hashes the secret first, so one of any length yields a key of exactly the size HMAC wants. The
// result is raw bytes that may include zeros, hence the explicit length.
std::string Mac(std::string_view secret, std::string_view payload) {
  unsigned char key[crypto_auth_hmacsha256_KEYBYTES];
  crypto_generichash(key, sizeof key, reinterpret_cast<const unsigned char*>(secret.data()), secret.size(), nullptr, 0);
  unsigned char mac[crypto_auth_hmacsha256_BYTES];
  crypto_auth_hmacsha256(mac, reinterpret_cast<const unsigned char*>(payload.data()), payload.size(), key);
  sodium_memzero(key, sizeof key);
  return std::string(reinterpret_cast<const char*>(mac), sizeof mac);
}

}  // namespace

std::string SignInCode::Mint(std::string_view secret, std::string_view subject, std::string_view displayName,
                             std::int64_t expires) {
  if (sodium_init() < 0) return {};
  unsigned char nonce[16];
  randombytes_buf(nonce, sizeof nonce);
  nlohmann::json claims = {{"sub", subject},
                           {"name", displayName},
                           {"exp", expires},
                           {"nonce", EncodeHex(std::string_view(reinterpret_cast<const char*>(nonce), sizeof nonce))}};
  // Invalid UTF-8 in a name is replaced here; the default handler would make dump throw.
  const std::string payload = EncodeBase64(claims.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), true);
  return std::string(kPrefix) + payload + "." + EncodeBase64(Mac(secret, payload), true);
}

std::optional<SignInClaims> SignInCode::Verify(std::string_view secret, std::string_view code) {
  if (secret.empty() || sodium_init() < 0 || code.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  code.remove_prefix(kPrefix.size());
  // The base64url alphabet has no dot, so the first one ends the payload.
  const auto dot = code.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string_view payload = code.substr(0, dot);
  const auto mac = DecodeBase64(code.substr(dot + 1), true);
  const std::string expected = Mac(secret, payload);
  // The sizes must agree first, because sodium_memcmp reads the same number of bytes from both
  // sides.
  if (!mac || mac->size() != expected.size() || sodium_memcmp(mac->data(), expected.data(), expected.size()) != 0)
    return std::nullopt;
  const auto text = DecodeBase64(payload, true);
  if (!text) return std::nullopt;
  // With exceptions off, bad JSON gives a discarded value, which fails the is_object test below.
  const auto j = nlohmann::json::parse(*text, nullptr, false);
  if (!j.is_object() || !j.contains("sub") || !j["sub"].is_string() || !j.contains("exp") ||
      !j["exp"].is_number_integer() || !j.contains("nonce") || !j["nonce"].is_string())
    return std::nullopt;
  SignInClaims claims;
  claims.subject = j["sub"].get<std::string>();
  if (j.contains("name") && j["name"].is_string()) claims.displayName = j["name"].get<std::string>();
  claims.expires = j["exp"].get<std::int64_t>();
  claims.nonce = j["nonce"].get<std::string>();
  if (claims.subject.empty() || claims.nonce.empty()) return std::nullopt;
  return claims;
}

}  // namespace protocol::backend
