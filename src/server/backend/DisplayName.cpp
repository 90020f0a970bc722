#include "server/backend/DisplayName.hpp"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/uspoof.h>
#include <unicode/ustring.h>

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

// Characters that never show as themselves: controls (Cc), format characters (Cf: bidi controls,
// zero-width characters, the byte-order mark, tags), the default-ignorable ones a font draws as
// nothing (the Hangul fillers, variation selectors), non-characters and code points not yet assigned.
bool IsInvisibleOrUnassigned(std::uint32_t cp) {
  const auto c = static_cast<UChar32>(cp);
  const auto type = static_cast<UCharCategory>(u_charType(c));
  return type == U_CONTROL_CHAR || type == U_FORMAT_CHAR || type == U_UNASSIGNED ||
         u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) ||
         u_hasBinaryProperty(c, UCHAR_NONCHARACTER_CODE_POINT);
}

bool IsMark(UChar32 c) { return (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0; }
bool IsLetterOrDigit(UChar32 c) { return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK)) != 0; }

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

std::u16string ToUtf16(const std::vector<std::uint32_t>& chars) {
  std::u16string out;
  for (const std::uint32_t cp : chars) {
    if (cp < 0x10000) {
      out.push_back(static_cast<char16_t>(cp));
    } else {
      out.push_back(static_cast<char16_t>(0xD7C0 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 | (cp & 0x3FF)));
    }
  }
  return out;
}

std::string ToUtf8(const std::u16string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    UChar32 c;
    U16_NEXT(text.data(), i, text.size(), c);
    protocol::utf8::Append(out, static_cast<char32_t>(c));
  }
  return out;
}

// Runs an ICU call that writes UTF-16 into a buffer, growing it once when it asks for more.
template <class F>
std::optional<std::u16string> Written(F&& write) {
  std::u16string out(64, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = write(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    out.resize(static_cast<std::size_t>(n));
    status = U_ZERO_ERROR;
    n = write(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), &status);
  }
  if (U_FAILURE(status)) return std::nullopt;
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::optional<std::u16string> Normalized(const UNormalizer2* form, const std::u16string& text) {
  return Written([&](UChar* dest, int32_t capacity, UErrorCode* status) {
    return unorm2_normalize(form, reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()), dest,
                            capacity, status);
  });
}

// Unicode's confusable skeleton (UTS #39): two names that may be taken for each other have the same
// one ("Воb" in Cyrillic and "Bob"; "B0b" and "BOb").
std::optional<std::u16string> Skeleton(const USpoofChecker* checker, const std::u16string& text) {
  return Written([&](UChar* dest, int32_t capacity, UErrorCode* status) {
    return uspoof_getSkeleton(checker, 0, reinterpret_cast<const UChar*>(text.data()),
                              static_cast<int32_t>(text.size()), dest, capacity, status);
  });
}

// ICU's data is built in; these are made once and only read after, which ICU allows from any thread.
struct Unicode {
  const UNormalizer2* nfc = nullptr;
  const UNormalizer2* nfkc = nullptr;
  const UNormalizer2* nfkcCasefold = nullptr;
  USpoofChecker* spoof = nullptr;
  Unicode() {
    UErrorCode status = U_ZERO_ERROR;
    nfc = unorm2_getNFCInstance(&status);
    nfkc = unorm2_getNFKCInstance(&status);
    nfkcCasefold = unorm2_getNFKCCasefoldInstance(&status);
    spoof = uspoof_open(&status);
    if (U_FAILURE(status)) nfc = nullptr;
  }
  static const Unicode& Get() {
    static const Unicode unicode;
    return unicode;
  }
};

// The key names are compared on. Compatibility forms first ("Ｂｏｂ" is "Bob") and ASCII case
// folded, so that "SNIPER" and "Sniper" meet although "I" alone looks like "l"; then the skeleton,
// before any other case folding, which would hide look-alikes ("В" looks like "B", its small "в"
// like no Latin letter); then case and compatibility folded again, and the skeleton of that.
std::optional<std::string> KeyOf(const Unicode& u, const std::u16string& name) {
  auto compatible = Normalized(u.nfkc, name);
  if (!compatible) return std::nullopt;
  for (char16_t& c : *compatible)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  auto skeleton = Skeleton(u.spoof, *compatible);
  if (!skeleton) return std::nullopt;
  auto folded = Normalized(u.nfkcCasefold, *skeleton);
  if (!folded) return std::nullopt;
  auto again = Skeleton(u.spoof, *folded);
  if (!again) return std::nullopt;
  return ToUtf8(*again);
}

}  // namespace

std::optional<DisplayName> DisplayName::Make(std::string_view raw) {
  const Unicode& unicode = Unicode::Get();
  if (!unicode.nfc) return std::nullopt;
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
    if (IsInvisibleOrUnassigned(cp)) return std::nullopt;
    if (IsWhiteSpace(cp)) {
      if (chars.back() != ' ') chars.push_back(' ');
      continue;
    }
    chars.push_back(cp);
  }
  // Composed where Unicode composes (an accent typed apart becomes part of its letter), so that the
  // counts below are of what a reader sees.
  const auto text = Normalized(unicode.nfc, ToUtf16(chars));
  if (!text) return std::nullopt;
  std::size_t length = 0, marksInRow = 0;
  bool letterOrDigit = false;
  for (std::size_t i = 0; i < text->size();) {
    UChar32 c;
    U16_NEXT(text->data(), i, text->size(), c);
    ++length;
    marksInRow = IsMark(c) ? marksInRow + 1 : 0;
    if (marksInRow > kDisplayNameMaxMarksInRow) return std::nullopt;
    letterOrDigit = letterOrDigit || IsLetterOrDigit(c);
  }
  if (!letterOrDigit || length < kDisplayNameMinChars || length > kDisplayNameMaxChars) return std::nullopt;
  auto key = KeyOf(unicode, *text);
  if (!key) return std::nullopt;
  return DisplayName{ToUtf8(*text), std::move(*key)};
}

}  // namespace server::backend
