/*
 * Makes and checks purchase receipts: JSON payload text with a detached Ed25519 signature from
 * libsodium, keys and signatures held as base64. Signing runs MakePayload, then Sign over that
 * text; checking runs Verify, which needs the very same bytes, because re-serialised JSON could
 * differ and fail. Failures come back as empty strings or no value. No state is kept between
 * calls, and each method that uses a signing function runs sodium_init first, which may be
 * repeated.
 */
#include "protocol/backend/StoreReceipt.hpp"

#include <sodium.h>

#include <nlohmann/json.hpp>

#include "protocol/backend/Base64.hpp"

namespace protocol::backend {

StoreKeyPair StoreReceipt::GenerateKeyPair() {
  if (sodium_init() < 0) return {};
  unsigned char pk[crypto_sign_PUBLICKEYBYTES];
  unsigned char sk[crypto_sign_SECRETKEYBYTES];
  crypto_sign_keypair(pk, sk);
  StoreKeyPair pair{EncodeBase64(std::string_view(reinterpret_cast<const char*>(pk), sizeof pk)),
                    EncodeBase64(std::string_view(reinterpret_cast<const char*>(sk), sizeof sk))};
  sodium_memzero(sk, sizeof sk);
  return pair;
}

std::string StoreReceipt::MakePayload(const StoreReceiptPayload& payload) {
  nlohmann::json j{
      {"orderId", payload.orderId}, {"productId", payload.productId}, {"purchaseTime", payload.purchaseTime}};
  // Left out when false, so an ordinary payload has three keys; Verify reads a missing key as not
  // sandbox.
  if (payload.sandbox) j["sandbox"] = true;
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string StoreReceipt::Sign(std::string_view secretKey, std::string_view payload) {
  const auto sk = DecodeBase64(secretKey);
  if (!sk || sk->size() != crypto_sign_SECRETKEYBYTES || sodium_init() < 0) return {};
  unsigned char sig[crypto_sign_BYTES];
  crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(payload.data()), payload.size(),
                       reinterpret_cast<const unsigned char*>(sk->data()));
  return EncodeBase64(std::string_view(reinterpret_cast<const char*>(sig), sizeof sig));
}

std::optional<StoreReceiptPayload> StoreReceipt::Verify(std::string_view publicKey, std::string_view payload,
                                                        std::string_view signature) {
  const auto pk = DecodeBase64(publicKey);
  const auto sig = DecodeBase64(signature);
  // Sizes are checked before the raw pointers are passed on, since libsodium reads a fixed number
  // of bytes from each.
  if (!pk || pk->size() != crypto_sign_PUBLICKEYBYTES || !sig || sig->size() != crypto_sign_BYTES || sodium_init() < 0)
    return std::nullopt;
  if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(sig->data()),
                                  reinterpret_cast<const unsigned char*>(payload.data()), payload.size(),
                                  reinterpret_cast<const unsigned char*>(pk->data())) != 0)
    return std::nullopt;
  // Parsed once the signature holds, without exceptions: bad JSON gives a discarded value, which
  // is_object turns away.
  const auto j = nlohmann::json::parse(payload.begin(), payload.end(), nullptr, false);
  if (!j.is_object() || !j.contains("orderId") || !j["orderId"].is_string() || !j.contains("productId") ||
      !j["productId"].is_string())
    return std::nullopt;
  StoreReceiptPayload out;
  out.orderId = j["orderId"].get<std::string>();
  out.productId = j["productId"].get<std::string>();
  // A missing or non-integer time is not an error; it stays 0.
  if (j.contains("purchaseTime") && j["purchaseTime"].is_number_integer())
    out.purchaseTime = j["purchaseTime"].get<std::int64_t>();
  // Anything but a plain false marks the receipt as a sandbox's, so no spelling slips past the check.
  out.sandbox = j.contains("sandbox") && j["sandbox"] != false;
  if (out.orderId.empty()) return std::nullopt;
  return out;
}

}  // namespace protocol::backend
