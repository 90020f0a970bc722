// Reading language files: which elements count, document order, and how reading stops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/xmlReader.hpp"

namespace {

struct Parsed {
  std::string error;
  std::vector<xmlReader::Language> languages;
};

// Returns the error text together with the languages read, since a failed parse may still have
// produced some. The extra obj is needed for the call and is then dropped.
Parsed Parse(const std::string& text) {
  Parsed p;
  xmlReader::Language obj;
  p.error = xmlReader::ParseLanguages(text, p.languages, obj);
  return p;
}

TEST(xmlReaderParse, LanguagesAtAnyDepthInDocumentOrder) {
  // The order is that of the opening tags: C comes before D although D, nested inside it, is
  // closed first.
  const Parsed p = Parse(
      "<root><language><Name>A</Name></language>"
      "<group><inner><language><Name>B</Name></language></inner></group>"
      "<language><Name>C</Name><language><Name>D</Name></language></language></root>");
  ASSERT_EQ(p.error, "");
  ASSERT_EQ(p.languages.size(), 4u);
  EXPECT_EQ(p.languages[0].at("Name"), "A");
  EXPECT_EQ(p.languages[1].at("Name"), "B");
  EXPECT_EQ(p.languages[2].at("Name"), "C");
  EXPECT_EQ(p.languages[3].at("Name"), "D");
  // The nested language is not a key of the one around it.
  EXPECT_EQ(p.languages[2].size(), 1u);
}

TEST(xmlReaderParse, OnlyTheExactNamesAreKept) {
  const Parsed p = Parse(
      "<language><Name>X</Name><button1>one</button1><Button2>no</Button2><button111>no</button111>"
      "<button0>no</button0><name>no</name><button110> padded </button110><other>no</other>"
      "<!-- a comment --><button9>a<b>b</b><![CDATA[<c>]]></button9><button5>   </button5></language>");
  ASSERT_EQ(p.error, "");
  ASSERT_EQ(p.languages.size(), 1u);
  const auto& l = p.languages[0];
  // The five kept are Name, button1, button110, button9 and button5. Button names run from 1 to
  // 110 and case matters, so button0, button111, Button2 and the lower-case name are dropped. An
  // element holding only blanks is kept with an empty text.
  EXPECT_EQ(l.size(), 5u);
  EXPECT_EQ(l.at("Name"), "X");
  EXPECT_EQ(l.at("button1"), "one");
  EXPECT_EQ(l.at("button110"), " padded ");  // blanks inside a label are part of it
  EXPECT_EQ(l.at("button9"), "ab<c>");       // the whole text content, markup removed
  EXPECT_EQ(l.at("button5"), "");
  // Counts cannot be negative, so a sum of 0 means that none of the four is there.
  EXPECT_EQ(l.count("Button2") + l.count("button111") + l.count("button0") + l.count("name"), 0u);
}

TEST(xmlReaderParse, RepeatedKeyStopsReadingAndKeepsTheEarlierLanguages) {
  const Parsed p = Parse(
      "<all><language><Name>A</Name></language>"
      "<language><Name>B</Name><button3>x</button3><button3>y</button3></language>"
      "<language><Name>C</Name></language></all>");
  // Languages are counted from 0, so the second one, B, is language 1. It is dropped whole,
  // including its Name, and C after it is not read.
  EXPECT_NE(p.error.find("\"button3\" repeated in language 1"), std::string::npos) << p.error;
  ASSERT_EQ(p.languages.size(), 1u);
  EXPECT_EQ(p.languages[0].at("Name"), "A");
}

TEST(xmlReaderParse, BrokenFilesYieldNoLanguages) {
  // The first text holds a complete language A before it breaks off, yet the result must be empty.
  // That differs from a repeated key, where the earlier languages stay: broken XML discards
  // everything.
  const char* broken[] = {"<all><language><Name>A</Name></language><language><Name>B",
                          "<language><Name>A</Nam></language>", "", "plain text"};
  for (const std::string text : broken) {
    const Parsed p = Parse(text);
    EXPECT_NE(p.error.find("not well-formed XML"), std::string::npos) << text;
    EXPECT_TRUE(p.languages.empty()) << text;
  }
}

}  // namespace
