#pragma once
// Interned strings for what draw commands name (style names, control names): each distinct text
// is stored once for the life of the process, so a command can refer to it by view, however long
// the command is kept, and naming costs no allocation after the first time. Only for names from a
// small fixed set (the game's style and control names): what goes in is never freed.
#include <string_view>

namespace engine::gui {

class StringPool {
 public:
  // The pooled copy of `s` (stored on first use).
  static std::string_view Intern(std::string_view s);
};

}  // namespace engine::gui
