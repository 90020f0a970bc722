// Client text in log lines: escaped so that it cannot make or colour lines, and cut.
#include <gtest/gtest.h>

#include "server/rooms/ServerLog.hpp"

namespace sr = server::rooms;

TEST(RoomsServerLog, ClientTextIsEscapedAndCut) {
  struct Case {
    std::string text;
    // Counted in bytes, not characters: ç takes two, so a limit of 3 leaves just "ab" of the
    // four-byte text.
    size_t max;
    std::string logged;
  };
  // The backslash is escaped too, so a client that types \x0a itself cannot pass it off as an
  // escaped newline. A cut text ends with its full length in bytes.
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

TEST(RoomsServerLog, InvisibleCharactersAndBytesThatAreNotUtf8AreEscaped) {
  struct Case {
    std::string text;
    std::string logged;
  };
  const std::vector<Case> cases = {
      {"evil\xe2\x80\xaetxt.exe", "evil\\u202etxt.exe"},  // right-to-left override
      {"zero\xe2\x80\x8bwidth", "zero\\u200bwidth"},
      {"\xef\xbb\xbf"
       "bom",
       "\\ufeffbom"},
      {"line\xe2\x80\xa8sep", "line\\u2028sep"},
      {"tag\xf3\xa0\x80\x81", "tag\\ue0001"},
      {"bad\xff\xfe", "bad\\xff\\xfe"},
      {"over\xc0\xaflong", "over\\xc0\\xaflong"},  // an overlong '/'
      {"sur\xed\xa0\x80rogate", "sur\\xed\\xa0\\x80rogate"},
      {"cut\xe2\x82", "cut\\xe2\\x82"},  // a character cut short at the end
      {"\xd0\x9c\xd0\xbe\xd1\x81\xd0\xba\xd0\xb2\xd0\xb0",
       "\xd0\x9c\xd0\xbe\xd1\x81\xd0\xba\xd0\xb2\xd0\xb0"},  // Cyrillic stays
  };
  // Every case is shorter than 64 bytes, so none is cut.
  for (const auto& c : cases) EXPECT_EQ(sr::EscapeClientText(c.text, 64), c.logged) << c.text;
}

TEST(RoomsServerLog, VisibleTextIsUtf8WithoutControlOrInvisibleCharacters) {
  // Spaces at either end and letters of any script count as visible.
  for (std::string ok : {"Room", "room", " Room ", "Kılıç", "Москва", "東京 2"})
    EXPECT_TRUE(sr::IsVisibleText(ok)) << ok;
  // The first text needs its explicit length, since a plain literal would end at the NUL. The last
  // encodes a value above U+10FFFF, the highest code point.
  for (std::string bad :
       {std::string("a\0b", 3), std::string("a\nb"), std::string("a\xe2\x80\x8b"),
        std::string("\xe2\x80\xae"
                    "moor"),
        std::string("\xff"), std::string("\xc0\xaf"), std::string("a\xc2\x85"), std::string("\xf4\x90\x80\x80")})
    EXPECT_FALSE(sr::IsVisibleText(bad)) << bad;
}
