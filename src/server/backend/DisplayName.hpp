#pragma once
// Display-name rules: Unicode white space trimmed at both ends and each inner run of it made one
// space, then composed (NFC); 3 to 25 characters (code points) of valid UTF-8 with at least one letter
// or digit, and nothing that shows as nothing or as something else: no control, format or
// default-ignorable character (bidi overrides, zero-width characters, Hangul fillers, variation
// selectors), no non-character or unassigned code point, no run of more than 3 combining marks.
// Uniqueness is on the key: the confusable skeleton of the name with compatibility forms and ASCII
// case folded (ICU), so "Bob", "BOB", "Ｂｏｂ", "B0b" and Cyrillic "Воb" are one name.
#include <optional>
#include <string>
#include <string_view>

namespace server::backend {

struct DisplayName {
  std::string text;  // normalised, as stored and shown
  std::string key;   // compared for uniqueness per title
  // Nothing when the name breaks a rule.
  static std::optional<DisplayName> Make(std::string_view raw);
};

}  // namespace server::backend
