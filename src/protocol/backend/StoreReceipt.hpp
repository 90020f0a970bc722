#pragma once
// A store purchase receipt: the store's payload text {"orderId","productId","purchaseTime"} (and
// "sandbox": true from a sandbox store) signed with
// the store's Ed25519 key. The backend holds only the public key, so it can check receipts but never
// make one.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace protocol::backend {

struct StoreReceiptPayload {
  std::string orderId;
  std::string productId;
  std::int64_t purchaseTime = 0;  // unix seconds
  // Made by a sandbox store (the desktop one), whose signing key the client holds: worth nothing on a
  // backend that is not a sandbox itself.
  bool sandbox = false;
};

struct StoreKeyPair {
  std::string publicKey;  // base64
  std::string secretKey;  // base64
};

class StoreReceipt {
 public:
  static StoreKeyPair GenerateKeyPair();
  // Payload text for a purchase (what the store signs).
  static std::string MakePayload(const StoreReceiptPayload& payload);
  // Base64 signature of `payload` with the secret key; empty when the key is not one.
  static std::string Sign(std::string_view secretKey, std::string_view payload);
  // The parsed payload when `signature` is the public key's over exactly `payload`.
  static std::optional<StoreReceiptPayload> Verify(std::string_view publicKey, std::string_view payload,
                                                   std::string_view signature);
};

}  // namespace protocol::backend
