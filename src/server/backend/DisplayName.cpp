#include "server/backend/DisplayName.hpp"

#include <cstdint>
#include <vector>

#include "server/backend/BackendLimits.hpp"

namespace server::backend {

namespace {

// Unicode's White_Space property.
bool IsWhiteSpace(std::uint32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F || cp == 0x3000;
}

// Control characters (Cc) and format characters (Cf: bidi controls, zero-width characters, the
// byte-order mark, invisible operators, tags), which change how text around them looks or reads.
bool IsControlOrFormat(std::uint32_t cp) {
  if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) return true;
  static constexpr std::uint32_t kFormat[][2] = {
      {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},
      {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x202A, 0x202E},
      {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
      {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
      {0xE0020, 0xE007F},
  };
  for (const auto& [lo, hi] : kFormat)
    if (cp >= lo && cp <= hi) return true;
  return false;
}

// Code points of valid UTF-8 (no overlong forms, no surrogates); nothing otherwise.
std::optional<std::vector<std::uint32_t>> Decode(std::string_view s) {
  std::vector<std::uint32_t> out;
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t len = 0;
    std::uint32_t cp = 0;
    if (c < 0x80) {
      len = 1;
      cp = c;
    } else if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    } else {
      return std::nullopt;
    }
    if (i + len > s.size()) return std::nullopt;
    for (std::size_t k = 1; k < len; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return std::nullopt;
      cp = (cp << 6) | (cc & 0x3F);
    }
    const bool overlong = (len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    out.push_back(cp);
    i += len;
  }
  return out;
}

void Append(std::string& out, std::uint32_t cp) {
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

}  // namespace

std::optional<DisplayName> DisplayName::Make(std::string_view raw) {
  const auto decoded = Decode(raw);
  if (!decoded) return std::nullopt;
  // Trimmed of white space at both ends; inside, a control character (a tab, a line break) is refused
  // and each run of other white space becomes one space.
  std::size_t begin = 0, end = decoded->size();
  while (begin < end && IsWhiteSpace((*decoded)[begin])) ++begin;
  while (end > begin && IsWhiteSpace((*decoded)[end - 1])) --end;
  std::vector<std::uint32_t> chars;
  for (std::size_t i = begin; i < end; ++i) {
    const std::uint32_t cp = (*decoded)[i];
    if (IsControlOrFormat(cp)) return std::nullopt;
    if (IsWhiteSpace(cp)) {
      if (chars.back() != ' ') chars.push_back(' ');
      continue;
    }
    chars.push_back(cp);
  }
  if (chars.size() < kDisplayNameMinChars || chars.size() > kDisplayNameMaxChars) return std::nullopt;
  DisplayName name;
  for (const std::uint32_t cp : chars) {
    Append(name.text, cp);
    std::uint32_t k = cp;
    if (k >= 0xFF01 && k <= 0xFF5E) k -= 0xFF01 - 0x21;  // full-width ASCII forms
    if (k >= 'A' && k <= 'Z') k += 'a' - 'A';
    Append(name.key, k);
  }
  return name;
}

}  // namespace server::backend
