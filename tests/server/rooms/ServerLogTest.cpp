// Client text in log lines: escaped so that it cannot make or colour lines, and cut.
#include <gtest/gtest.h>

#include "server/rooms/ServerLog.hpp"

namespace sr = server::rooms;

TEST(RoomsServerLog, ClientTextIsEscapedAndCut) {
  struct Case {
    std::string text;
    size_t max;
    std::string logged;
  };
  const std::vector<Case> cases = {
      {"Ace", 64, "Ace"},
      {"Eve\n[error] forged", 64, "Eve\\x0a[error] forged"},
      {"tab\there\r", 64, "tab\\x09here\\x0d"},
      {"\x1b[2Jclear", 64, "\\x1b[2Jclear"},
      {"back\\slash", 64, "back\\x5cslash"},
      {"del\x7f", 64, "del\\x7f"},
      {"next\xc2\x85line", 64, "next\\u0085line"},  // C1 control NEL
      {"Kılıç", 64, "Kılıç"},                       // other UTF-8 stays
      {std::string(100, 'n'), 10, "nnnnnnnnnn...(100 bytes)"},
      {"ab\xc3\xa7", 3, "ab...(4 bytes)"},  // never cut inside a character
  };
  for (const auto& c : cases) EXPECT_EQ(sr::EscapeClientText(c.text, c.max), c.logged) << c.text;
}
