// The menu dictionary and the menu-language rules on German and English devices.
#include <gtest/gtest.h>

#include <string>

#include "engine/App.hpp"
#include "launcher/dil.hpp"
#include "launcher/gorselDil.hpp"
#include "support/QuietConfig.hpp"

namespace {

engine::AppConfig Quiet() { return testing_support::QuietConfig(); }

TEST(dil, TablesHoldTheFortyThreeEntriesExactly) {
  // Table 0 is German and table 1 is English.
  dil d;
  ASSERT_EQ(d.sozluk[0].size(), 43u);
  ASSERT_EQ(d.sozluk[1].size(), 43u);
  // The keys are ordered and unique, so 43 entries running from 0 to 42 leave no gap in the German
  // table.
  EXPECT_EQ(d.sozluk[0].begin()->first, 0);
  EXPECT_EQ(d.sozluk[0].rbegin()->first, 42);
  // Spot checks across the table, trailing blanks and umlauts included.
  EXPECT_EQ(d.sozluk[0].at(2), "SPIELEN");
  EXPECT_EQ(d.sozluk[1].at(2), "PLAY GAME");
  EXPECT_EQ(d.sozluk[0].at(12), "* ZURÜCK");
  EXPECT_EQ(d.sozluk[1].at(11), "* CONNECT SERVER");
  EXPECT_EQ(d.sozluk[0].at(14), "SPIELERNAME :");
  EXPECT_EQ(d.sozluk[1].at(14), "PLAYER NAME : ");
  EXPECT_EQ(d.sozluk[1].at(31), "Browse Rooms ");
  EXPECT_EQ(d.sozluk[0].at(28), "ABSCHÜSSE");
  // Two keys share one German text, so a text does not identify its key.
  EXPECT_EQ(d.sozluk[0].at(29), d.sozluk[0].at(0));
  EXPECT_EQ(d.sozluk[0].at(42), "ANWENDEN");
  EXPECT_EQ(d.sozluk[1].at(42), "APPLY");
}

// text2 is the text expected for key 2 and visuals the value expected from dil::deger(). They are
// separate because the two can disagree on the language.
struct MenuCase {
  engine::SystemLanguage device;
  int stored;  // "DilAna"; -1 = never written
  const char* text2;
  int visuals;
};

TEST(dil, MenuLanguageFollowsTheChoiceThenTheDevice) {
  using L = engine::SystemLanguage;
  // Texts follow a stored 1 or 2 and otherwise the device, where everything but German gets
  // English. The visuals ignore the device: they are German (0) only for a stored 1, so a German
  // device with 0 stored shows German texts and English visuals.
  const MenuCase cases[] = {
      {L::German, -1, "SPIELEN", 1},  // German texts, English visuals: no choice stored
      {L::English, -1, "PLAY GAME", 1}, {L::Turkish, -1, "PLAY GAME", 1}, {L::German, 0, "SPIELEN", 1},
      {L::English, 1, "SPIELEN", 0},    {L::German, 1, "SPIELEN", 0},     {L::German, 2, "PLAY GAME", 1},
      {L::English, 2, "PLAY GAME", 1},
  };
  for (const MenuCase& c : cases) {
    // Each case has its own App, with the device language and the choice set before the first
    // lookup.
    engine::App app(Quiet());
    engine::App::Scope scope(app);
    app.device.SetSystemLanguage(c.device);
    if (c.stored >= 0) app.prefs.SetInt("DilAna", c.stored);
    const std::string where = std::string(engine::SystemLanguageName(c.device)) + " DilAna " + std::to_string(c.stored);
    EXPECT_EQ(dil::dilSecici(2), c.text2) << where;
    EXPECT_EQ(dil::deger(), c.visuals) << where;
  }
}

TEST(dil, KeyOutsideTheTableShowsNothingAndLogs) {
  engine::App app(Quiet());
  engine::App::Scope scope(app);
  // 43 is the first key past the last entry, 42, and -1 the first one below the table. Both give
  // an empty text and do not throw.
  EXPECT_EQ(dil::dilSecici(43), "");
  EXPECT_EQ(dil::dilSecici(-1), "");
  EXPECT_TRUE(app.log.Contains("dil: no menu text for key 43"));
}

TEST(gorselDil, ShowsTheChildOfTheStoredChoice) {
  // The device is German in all three rounds, yet with nothing stored the English child shows: the
  // pictures follow the stored choice alone.
  for (int stored : {-1, 1, 2}) {
    engine::App app(Quiet());
    engine::App::Scope scope(app);
    app.device.SetSystemLanguage(engine::SystemLanguage::German);
    if (stored >= 0) app.prefs.SetInt("DilAna", stored);
    engine::GameObject& box = app.CreateObject("Visuals");
    engine::GameObject& german = app.CreateObject("German");
    engine::GameObject& english = app.CreateObject("English");
    german.transform().SetParent(&box.transform());
    english.transform().SetParent(&box.transform());
    // Added last, when both children already hang under the box, German first and English second.
    box.AddComponent<gorselDil>();
    EXPECT_EQ(german.activeSelf(), stored == 1) << stored;
    EXPECT_EQ(english.activeSelf(), stored != 1) << stored;
  }
}

}  // namespace
