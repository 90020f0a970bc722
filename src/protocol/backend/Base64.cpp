/*
 * Wraps libsodium's base64 and hex functions in std::string, sizing each buffer for the C call and
 * then trimming it to the real length.
 */
#include "protocol/backend/Base64.hpp"

#include <sodium.h>

namespace protocol::backend {

namespace {
int Variant(bool urlSafe) {
  return urlSafe ? sodium_base64_VARIANT_URLSAFE_NO_PADDING : sodium_base64_VARIANT_ORIGINAL;
}
}  // namespace

std::string EncodeBase64(std::string_view bytes, bool urlSafe) {
  const int variant = Variant(urlSafe);
  // The library's length counts the terminating zero: 3 bytes give 4 characters plus 1, and the
  // last is cut off below.
  std::string out(sodium_base64_encoded_len(bytes.size(), variant), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    variant);
  out.resize(out.size() - 1);  // the terminating zero
  return out;
}

std::optional<std::string> DecodeBase64(std::string_view text, bool urlSafe) {
  std::string out(text.size() * 3 / 4 + 3, '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  // Given an end pointer, libsodium stops at the first character it cannot decode instead of
  // failing, so the comparison with the end of text is what rejects trailing junk.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &length, &end, Variant(urlSafe)) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(length);
  return out;
}

std::string EncodeHex(std::string_view bytes) {
  std::string out(bytes.size() * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  out.resize(bytes.size() * 2);
  return out;
}

}  // namespace protocol::backend
