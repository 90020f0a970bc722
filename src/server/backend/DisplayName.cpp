#include "server/backend/DisplayName.hpp"

#include <cstdint>
#include <vector>

#include "protocol/Utf8.hpp"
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
    const protocol::utf8::Decoded d = protocol::utf8::DecodeAt(s, i);
    if (!d.valid) return std::nullopt;
    out.push_back(d.codePoint);
    i += d.bytes;
  }
  return out;
}

void Append(std::string& out, std::uint32_t cp) { protocol::utf8::Append(out, static_cast<char32_t>(cp)); }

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
