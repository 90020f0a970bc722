#include "account/Storage.hpp"

#include "protocol/backend/Base64.hpp"

namespace GameFramework {

namespace {

// Code points of UTF-8 text; a malformed byte becomes U+FFFD, as a text decoder would read it.
std::u32string DecodeUtf8(std::string_view s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    int n = 0;
    char32_t cp = 0;
    if (b < 0x80) {
      cp = b;
    } else if ((b >> 5) == 6) {
      n = 1, cp = b & 0x1F;
    } else if ((b >> 4) == 14) {
      n = 2, cp = b & 0x0F;
    } else if ((b >> 3) == 30) {
      n = 3, cp = b & 0x07;
    } else {
      n = -1;
    }
    bool ok = n >= 0 && i + static_cast<size_t>(n) < s.size();
    for (int k = 1; ok && k <= n; ++k) {
      const auto c = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
      ok = (c & 0xC0) == 0x80;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (!ok || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += static_cast<size_t>(n) + 1;
  }
  return out;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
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
    const unsigned unit = static_cast<unsigned char>((*bytes)[i]) | (static_cast<unsigned char>((*bytes)[i + 1]) << 8);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 3 >= bytes->size()) return std::nullopt;
      const unsigned low =
          static_cast<unsigned char>((*bytes)[i + 2]) | (static_cast<unsigned char>((*bytes)[i + 3]) << 8);
      if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
      AppendUtf8(out, 0x10000 + (((unit - 0xD800) << 10) | (low - 0xDC00)));
      i += 2;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      return std::nullopt;
    } else {
      AppendUtf8(out, unit);
    }
  }
  return out;
}

}  // namespace GameFramework
