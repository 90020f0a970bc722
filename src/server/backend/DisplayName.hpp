#pragma once
// Display-name rules: Unicode white space trimmed at both ends and each inner run of it made one
// space; 3 to 25 characters (code points) of valid UTF-8 without control or format characters (bidi
// overrides, zero-width characters, byte-order marks), so that a name cannot pass for another one.
// Uniqueness is on the key: the name with full-width ASCII forms read as ASCII and ASCII case folded.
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
