/*
 * Converts text between UTF-8 and the Base64 form of its UTF-16 little-endian bytes, by way of
 * code points. Encoding replaces malformed input, whereas decoding is strict and returns nothing
 * for bad Base64, an odd byte count or an unpaired surrogate.
 */
#include "account/Storage.hpp"

#include "protocol/Utf8.hpp"
#include "protocol/backend/Base64.hpp"

namespace GameFramework {

namespace {

// Code points of UTF-8 text; a malformed byte becomes U+FFFD, as a text decoder would read it.
std::u32string DecodeUtf8(std::string_view s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    const protocol::utf8::Decoded d = protocol::utf8::DecodeAt(s, i);
    out.push_back(d.valid ? d.codePoint : U'\uFFFD');
    i += d.bytes;
  }
  return out;
}

void AppendUnit(std::string& out, unsigned unit) {
  out += static_cast<char>(unit & 0xFF);
  out += static_cast<char>(unit >> 8);
}

}  // namespace

std::string Storage::ToEncodedJSON(std::string_view json) {
  std::string bytes;
  for (char32_t cp : DecodeUtf8(json)) {
    if (cp < 0x10000) {
      AppendUnit(bytes, static_cast<unsigned>(cp));
    } else {
      // A code point beyond 16 bits becomes two units: U+1F600 gives v = 0xF600, hence 0xD83D
      // followed by 0xDE00.
      const char32_t v = cp - 0x10000;
      AppendUnit(bytes, 0xD800 | static_cast<unsigned>(v >> 10));
      AppendUnit(bytes, 0xDC00 | static_cast<unsigned>(v & 0x3FF));
    }
  }
  return protocol::backend::EncodeBase64(bytes);
}

std::optional<std::string> Storage::FromEncodedJSON(std::string_view encoded) {
  const auto bytes = protocol::backend::DecodeBase64(encoded);
  if (!bytes || bytes->size() % 2 != 0) return std::nullopt;
  std::string out;
  for (size_t i = 0; i < bytes->size(); i += 2) {
    // The casts to unsigned char keep bytes of 0x80 and above from sign-extending into the rest of
    // the unit.
    const unsigned unit = static_cast<unsigned char>((*bytes)[i]) | (static_cast<unsigned char>((*bytes)[i + 1]) << 8);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      // The high half needs two more bytes after its own, so text that ends here is rejected
      // before they are read.
      if (i + 3 >= bytes->size()) return std::nullopt;
      const unsigned low =
          static_cast<unsigned char>((*bytes)[i + 2]) | (static_cast<unsigned char>((*bytes)[i + 3]) << 8);
      if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
      protocol::utf8::Append(out, 0x10000 + (((unit - 0xD800) << 10) | (low - 0xDC00)));
      i += 2;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      return std::nullopt;
    } else {
      protocol::utf8::Append(out, unit);
    }
  }
  return out;
}

}  // namespace GameFramework
