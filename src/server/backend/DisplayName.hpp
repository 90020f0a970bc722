#pragma once
// Display-name rules: blanks trimmed at both ends, 3 to 25 characters of valid UTF-8 without control
// characters; uniqueness is on the ASCII-lower-cased form.
#include <optional>
#include <string>
#include <string_view>

namespace server::backend {

struct DisplayName {
  std::string text;  // trimmed, as stored and shown
  std::string key;   // case-folded, unique per title
  // Nothing when the name breaks a rule.
  static std::optional<DisplayName> Make(std::string_view raw);
};

}  // namespace server::backend
