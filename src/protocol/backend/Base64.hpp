#pragma once
// Base64 (standard and URL-safe without padding) over libsodium's codec.
#include <optional>
#include <string>
#include <string_view>

namespace protocol::backend {

std::string EncodeBase64(std::string_view bytes, bool urlSafe = false);
std::optional<std::string> DecodeBase64(std::string_view text, bool urlSafe = false);
std::string EncodeHex(std::string_view bytes);

}  // namespace protocol::backend
