#pragma once
// Text a client chose (room names, nicknames, keys, reasons): read as UTF-8, checked before it
// names something, and escaped before it reaches a log line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace server::rooms {

// One character at `at`: its code point and length, or `valid` false for a byte that does not
// start a well-formed UTF-8 sequence (stray continuation, overlong form, surrogate, past U+10FFFF,
// cut short), which then counts as that one byte.
struct Utf8Char {
  uint32_t codePoint = 0;
  size_t length = 1;
  bool valid = false;
};
Utf8Char DecodeUtf8At(std::string_view text, size_t at);

// Control characters (C0, DEL, C1), format characters (zero-width ones, bidirectional marks and
// overrides, the byte-order mark, tags, ...) and the line and paragraph separators: nothing a
// reader sees, or that changes how the text around it reads.
bool IsInvisibleOrControl(uint32_t codePoint);

// Valid UTF-8 holding no character IsInvisibleOrControl names. Case and blanks are the text's own.
bool IsVisibleText(std::string_view text);

// Client text made safe for one log line: control and format characters, bytes that are not
// UTF-8, and backslashes become \xNN (bytes) or \uNNNN (characters), and text past `maxBytes` is
// cut (at a character boundary) with its full length noted.
std::string EscapeClientText(std::string_view text, size_t maxBytes);

}  // namespace server::rooms
