// The reader as a component: reading at creation, the per-frame refresh and its failures.
#include <gtest/gtest.h>

#include <string>

#include "engine/App.hpp"
#include "launcher/xmlReader.hpp"
#include "support/QuietConfig.hpp"

namespace {

engine::AppConfig Quiet() { return testing_support::QuietConfig(); }

// Built the way scene builders build: the file is set before the component wakes.
std::shared_ptr<const engine::TextAsset> Text(const std::string& text) {
  return std::make_shared<engine::TextAsset>(engine::TextAsset{"languages", text});
}

// The file must be assigned between BeginBuild and EndBuild: the component wakes when the build
// ends, and callers check languages before any frame has run.
xmlReader& MakeReader(engine::App& app, const std::string& file) {
  app.BeginBuild();
  xmlReader& reader = app.CreateObject("Match").AddComponent<xmlReader>();
  reader.dictonary = Text(file);
  app.EndBuild();
  return reader;
}

// Matches part anywhere in an Error line, so a caller may give just the start of a message. A line
// counts once, which lets the tests tell one report from a report per frame.
size_t CountErrors(const engine::App& app, const std::string& part) {
  size_t n = 0;
  for (const auto& line : app.log.lines())
    if (line.level == engine::LogLevel::Error && line.text.find(part) != std::string::npos) ++n;
  return n;
}

// button7 and button110 exist in the first language alone. That gap is what the tests use to see
// what a label does when the current language has no text for it.
const char* kTwoLanguages =
    "<languages>"
    "<language><Name>English</Name><button1>Play</button1><button7>Seven</button7>"
    "<button110>Last</button110></language>"
    "<language><Name>Turkish</Name><button1>Oyna</button1></language>"
    "</languages>";

TEST(xmlReader, ReadsAtCreationAndRefreshesEveryFrame) {
  engine::App app(Quiet());
  engine::App::Scope scope(app);
  xmlReader& reader = MakeReader(app, kTwoLanguages);
  ASSERT_EQ(reader.languages.size(), 2u);  // read before the first frame
  // languages is filled already, but the label fields are checked only after a frame, because the
  // refresh copies them from the current language.
  app.Step(0.02f);
  EXPECT_EQ(reader.languageName, "English");
  EXPECT_EQ(reader.button1, "Play");
  EXPECT_EQ(reader.button110, "Last");
  EXPECT_EQ(reader.Label(7), "Seven");

  // The second language lacks button7 and button110: they keep the first language's texts.
  reader.currentLanguage = 1;
  app.Step(0.02f);
  EXPECT_EQ(reader.languageName, "Turkish");
  EXPECT_EQ(reader.button1, "Oyna");
  EXPECT_EQ(reader.button7, "Seven");
  EXPECT_EQ(reader.button110, "Last");
}

TEST(xmlReader, KeyNeverSetStaysEmpty) {
  engine::App app(Quiet());
  engine::App::Scope scope(app);
  xmlReader& reader = MakeReader(app, kTwoLanguages);
  // The language changes before the first frame, so English is never shown. After an English frame
  // button7 would hold "Seven" and keep it.
  reader.currentLanguage = 1;
  app.Step(0.02f);
  EXPECT_EQ(reader.button7, "");
  // 0 and 111 lie just outside button1 to button110, and asking for them gives an empty text.
  EXPECT_EQ(reader.Label(0), "");
  EXPECT_EQ(reader.Label(111), "");
}

TEST(xmlReader, OutOfRangeLanguageKeepsTheLabelsAndIsLoggedOnce) {
  engine::App app(Quiet());
  engine::App::Scope scope(app);
  xmlReader& reader = MakeReader(app, kTwoLanguages);
  app.Step(0.02f);
  // With two languages the valid indices are 0 and 1, so 2 is one past the end and -1 one before
  // the start. Each value stays for five frames, yet one message per value is expected.
  for (int bad : {2, -1}) {
    reader.currentLanguage = bad;
    for (int i = 0; i < 5; ++i) app.Step(0.02f);
    EXPECT_EQ(reader.button1, "Play") << bad;
  }
  EXPECT_EQ(CountErrors(app, "xmlReader: currentLanguage 2 is out of range (2 languages)"), 1u);
  EXPECT_EQ(CountErrors(app, "xmlReader: currentLanguage -1 is out of range"), 1u);
  // Back in range the labels follow again.
  reader.currentLanguage = 1;
  app.Step(0.02f);
  EXPECT_EQ(reader.button1, "Oyna");
}

TEST(xmlReader, FailuresAreLoggedAndKeepWhatWasReadBefore) {
  engine::App app(Quiet());
  engine::App::Scope scope(app);
  xmlReader& broken = MakeReader(app, "<languages><language><Name>A</Name>");
  // The second language has two Name keys. It is dropped while the one before it stays, so the
  // size is 1. The message counts languages from 0, hence "language 1".
  xmlReader& repeated = MakeReader(app,
                                   "<l><language><Name>A</Name><button2>x</button2></language>"
                                   "<language><Name>B</Name><Name>C</Name></language></l>");
  EXPECT_TRUE(broken.languages.empty());
  EXPECT_EQ(CountErrors(app, "xmlReader: the language file is not well-formed XML"), 1u);
  ASSERT_EQ(repeated.languages.size(), 1u);
  EXPECT_EQ(CountErrors(app, "xmlReader: key \"Name\" repeated in language 1"), 1u);
  // Both go on running frames without a crash; the one with a language shows it.
  for (int i = 0; i < 3; ++i) app.Step(0.02f);
  EXPECT_EQ(repeated.button2, "x");
  EXPECT_EQ(broken.button2, "");
  // With nothing read, even index 0 is out of range. The line can come from broken alone, since
  // repeated has one language, and three frames still give one report.
  EXPECT_EQ(CountErrors(app, "xmlReader: currentLanguage 0 is out of range (0 languages)"), 1u);
}

TEST(xmlReader, MissingFileIsReportedWithoutACrash) {
  engine::App app(Quiet());
  engine::App::Scope scope(app);
  // No file is given at creation or later. The single report expected covers both chances to read,
  // creation and start.
  xmlReader& reader = app.CreateObject("Lobby").AddComponent<xmlReader>();
  app.Step(0.02f);
  EXPECT_TRUE(reader.languages.empty());
  EXPECT_EQ(CountErrors(app, "xmlReader: no language file is set"), 1u);
}

TEST(xmlReader, FileGivenAfterCreationIsReadAtStart) {
  engine::App app(Quiet());
  engine::App::Scope scope(app);
  xmlReader& reader = app.CreateObject("Lobby").AddComponent<xmlReader>();
  // The component already exists without a file here, so the one frame below has to read the file
  // and refresh the labels as well.
  reader.dictonary = Text(kTwoLanguages);
  app.Step(0.02f);
  EXPECT_EQ(reader.languages.size(), 2u);
  EXPECT_EQ(reader.button1, "Play");
}

}  // namespace
