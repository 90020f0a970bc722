/*
 * Decodes client text one UTF-8 character at a time, then either rejects it or rewrites it for a
 * log line. Both loops advance by the decoder's length, at least one, so malformed bytes cannot
 * stall them. Both consult the same table of hidden characters, so what the check refuses the
 * escaper never prints raw. No state is kept between calls.
 */
#include "server/rooms/ClientText.hpp"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <utility>

namespace server::rooms {

namespace {

// The format characters (general category Cf) and separators (Zl, Zp), as inclusive ranges.
// clang-format off
constexpr std::pair<uint32_t, uint32_t> kInvisible[] = {
    {0x00ad, 0x00ad},   {0x0600, 0x0605},   {0x061c, 0x061c},   {0x06dd, 0x06dd},   {0x070f, 0x070f},
    {0x0890, 0x0891},   {0x08e2, 0x08e2},   {0x180e, 0x180e},   {0x200b, 0x200f},   {0x2028, 0x202e},
    {0x2060, 0x2064},   {0x2066, 0x206f},   {0xfeff, 0xfeff},   {0xfff9, 0xfffb},   {0x110bd, 0x110bd},
    {0x110cd, 0x110cd}, {0x13430, 0x1343f}, {0x1bca0, 0x1bca3}, {0x1d173, 0x1d17a}, {0xe0001, 0xe0001},
    {0xe0020, 0xe007f},
};
// clang-format on

}  // namespace

// `at` must be below s.size(): the first byte is read unchecked.
Utf8Char DecodeUtf8At(std::string_view s, size_t at) {
  const auto b0 = uint8_t(s[at]);
  if (b0 < 0x80) return {b0, 1, true};
  size_t length = 0;
  uint32_t cp = 0, min = 0;
  if (b0 >= 0xc2 && b0 <= 0xdf) {
    length = 2, cp = b0 & 0x1f, min = 0x80;
  } else if (b0 >= 0xe0 && b0 <= 0xef) {
    length = 3, cp = b0 & 0x0f, min = 0x800;
  } else if (b0 >= 0xf0 && b0 <= 0xf4) {
    length = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return {};
  }
  if (at + length > s.size()) return {};
  for (size_t k = 1; k < length; ++k) {
    const auto b = uint8_t(s[at + k]);
    if ((b & 0xc0) != 0x80) return {};
    cp = cp << 6 | (b & 0x3f);
  }
  // `min` rejects overlong forms the lead byte lets through: e0 80 af decodes to 0x2f, below
  // 0x800.
  if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return {};
  return {cp, length, true};
}

bool IsInvisibleOrControl(uint32_t cp) {
  if (cp < 0x20 || (cp >= 0x7f && cp <= 0x9f)) return true;
  // Needs kInvisible sorted and disjoint. For 0x200c the first range starting later is 0x2028, so
  // only its predecessor, 0x200b to 0x200f, can match.
  auto it = std::upper_bound(std::begin(kInvisible), std::end(kInvisible), cp,
                             [](uint32_t v, const auto& range) { return v < range.first; });
  return it != std::begin(kInvisible) && cp <= std::prev(it)->second;
}

// Empty text passes.
bool IsVisibleText(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const Utf8Char c = DecodeUtf8At(text, i);
    if (!c.valid || IsInvisibleOrControl(c.codePoint)) return false;
    i += c.length;
  }
  return true;
}

std::string EscapeClientText(std::string_view text, size_t maxBytes) {
  // The limit counts input bytes; escapes can make the result longer. With c3 a9 and a limit of 1,
  // keep falls to 0.
  size_t keep = std::min(text.size(), maxBytes);
  while (keep > 0 && keep < text.size() && (uint8_t(text[keep]) & 0xc0) == 0x80) --keep;
  std::string out;
  out.reserve(keep + 16);
  char hex[16];
  for (size_t i = 0; i < keep;) {
    const Utf8Char c = DecodeUtf8At(text.substr(0, keep), i);
    if (!c.valid || c.codePoint < 0x80) {
      const auto byte = uint8_t(text[i]);
      // Escaping the backslash keeps a client's typed \x0a distinct from an escaped newline.
      if (!c.valid || byte < 0x20 || byte == 0x7f || byte == '\\') {
        std::snprintf(hex, sizeof hex, "\\x%02x", byte);
        out += hex;
      } else {
        out += char(byte);
      }
      ++i;
      continue;
    }
    if (IsInvisibleOrControl(c.codePoint)) {
      std::snprintf(hex, sizeof hex, "\\u%04x", unsigned(c.codePoint));
      out += hex;
    } else {
      out.append(text.substr(i, c.length));
    }
    i += c.length;
  }
  if (keep < text.size()) out += "...(" + std::to_string(text.size()) + " bytes)";
  return out;
}

}  // namespace server::rooms
