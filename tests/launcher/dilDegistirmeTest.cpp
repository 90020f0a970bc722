// The menu's language chooser and the labels it refreshes, on German and English devices.
#include <gtest/gtest.h>

#include <string>

#include "engine/App.hpp"
#include "engine/ui/Text.hpp"
#include "launcher/dil.hpp"
#include "launcher/dilDegistirme.hpp"
#include "launcher/textci.hpp"
#include "support/QuietConfig.hpp"

namespace {

using L = engine::SystemLanguage;

// A menu: the chooser with its name text, and a refreshed object holding a "PLAY GAME" label.
struct Menu {
  // The device language and the stored choice are set before any component exists, because the
  // labels take their language from them. A negative stored value leaves "DilAna" unwritten, which
  // is not the same as storing 0.
  explicit Menu(L device, int stored) : app(Config()), scope(app) {
    app.device.SetSystemLanguage(device);
    if (stored >= 0) app.prefs.SetInt("DilAna", stored);
    app.BeginBuild();
    engine::GameObject& labels = app.CreateObject("Labels");
    engine::GameObject& play = app.CreateObject("Play");
    play.transform().SetParent(&labels.transform());
    playText = &play.AddComponent<engine::ui::Text>();
    // Key 2 of the menu dictionary: "SPIELEN" in German, "PLAY GAME" in English.
    play.AddComponent<textci>().sayi = 2;
    engine::GameObject& chooserObject = app.CreateObject("Chooser");
    nameText = &chooserObject.AddComponent<engine::ui::Text>();
    chooser = &chooserObject.AddComponent<dilDegistirme>();
    chooser->dilText = nameText;
    // The chooser is given the parent and not the label itself, so a refresh has to reach the
    // textci on the child.
    chooser->Object = &labels;
    app.EndBuild();
  }
  static engine::AppConfig Config() { return testing_support::QuietConfig(); }
  // Returns -1 for a missing key, so tests can tell "never written" from a stored 0.
  int stored() const { return app.prefs.HasKey("DilAna") ? app.prefs.GetInt("DilAna") : -1; }

  // app has to be declared before scope: members are built in this order and destroyed in reverse,
  // so the scope ends while its App still exists.
  engine::App app;
  engine::App::Scope scope;
  engine::ui::Text* playText = nullptr;
  engine::ui::Text* nameText = nullptr;
  dilDegistirme* chooser = nullptr;
};

// sayi is 0 for German and 1 for English, while the stored number is one higher: 1 for German, 2
// for English. Nothing is stored until the language really changes.
TEST(dilDegistirme, GermanDeviceWithNoChoice) {
  Menu m(L::German, -1);
  EXPECT_EQ(m.playText->text, "SPIELEN");
  EXPECT_EQ(m.nameText->text, "Deutsch");
  EXPECT_EQ(m.chooser->sayi, 0);
  EXPECT_EQ(dil::deger(), 1);  // visuals stay English without a stored choice

  m.chooser->diliAzalt();  // already German: nothing
  EXPECT_EQ(m.stored(), -1);
  EXPECT_EQ(m.nameText->text, "Deutsch");

  m.chooser->diliArttir();
  EXPECT_EQ(m.chooser->sayi, 1);
  EXPECT_EQ(m.nameText->text, "English");
  EXPECT_EQ(m.stored(), 2);
  EXPECT_EQ(m.playText->text, "PLAY GAME");  // the refreshed object's label took the change

  // A refresh would overwrite this text, so its survival proves that the call at the end of the
  // range did nothing.
  m.playText->text = "marker";
  m.chooser->diliArttir();  // already English: nothing, no refresh
  EXPECT_EQ(m.playText->text, "marker");
  EXPECT_EQ(m.stored(), 2);
}

TEST(dilDegistirme, EnglishDeviceWithNoChoice) {
  Menu m(L::English, -1);
  EXPECT_EQ(m.playText->text, "PLAY GAME");
  EXPECT_EQ(m.nameText->text, "English");
  EXPECT_EQ(m.chooser->sayi, 1);

  m.chooser->diliArttir();  // already English: nothing
  EXPECT_EQ(m.stored(), -1);

  m.chooser->diliAzalt();
  EXPECT_EQ(m.chooser->sayi, 0);
  EXPECT_EQ(m.nameText->text, "Deutsch");
  EXPECT_EQ(m.stored(), 1);
  EXPECT_EQ(m.playText->text, "SPIELEN");
  // With German actually stored the visuals turn German too; the device language alone would not
  // do that.
  EXPECT_EQ(dil::deger(), 0);

  m.playText->text = "marker";
  m.chooser->diliAzalt();  // already German: nothing
  EXPECT_EQ(m.playText->text, "marker");
}

TEST(dilDegistirme, OpensOnTheStoredChoice) {
  struct Case {
    L device;
    int stored;
    const char* name;
    int sayi;
  };
  // A stored 1 or 2 beats the device language, and a stored 0 leaves the decision to the device.
  // sayiEski keeps the raw stored number, as in the last row, where it stays 0 although sayi is 1.
  const Case cases[] = {
      {L::German, 2, "English", 1},
      {L::English, 1, "Deutsch", 0},
      {L::German, 1, "Deutsch", 0},
      {L::English, 0, "English", 1},
  };
  for (const Case& c : cases) {
    Menu m(c.device, c.stored);
    EXPECT_EQ(m.nameText->text, c.name) << c.stored;
    EXPECT_EQ(m.chooser->sayi, c.sayi) << c.stored;
    EXPECT_EQ(m.chooser->sayiEski, c.stored);
  }
}

TEST(dilDegistirme, BackAfterTwoChangesRestoresTheOpeningChoice) {
  struct Case {
    L device;
    int stored;  // -1 = never written, which reads as 0
    int storedAfter;
    int sayiAfter;
  };
  // Without a stored choice geri writes 0 and does not remove the key, and sayi then follows the
  // device again. For a German device with 2 stored: it opens at sayi 1, the two changes store 1
  // and then 2, and geri ends at 2 and sayi 1.
  const Case cases[] = {
      {L::German, -1, 0, 0}, {L::English, -1, 0, 1}, {L::German, 0, 0, 0}, {L::English, 1, 1, 0}, {L::German, 2, 2, 1},
  };
  for (const Case& c : cases) {
    Menu m(c.device, c.stored);
    // Two changes: away from the opening language and back again.
    if (m.chooser->sayi == 0) {
      // The direction depends on the opening language, since a step past either end changes
      // nothing and would leave just one real change.
      m.chooser->diliArttir();
      m.chooser->diliAzalt();
    } else {
      m.chooser->diliAzalt();
      m.chooser->diliArttir();
    }
    const std::string shown = m.nameText->text;
    // The changes must have written the key, otherwise geri would have nothing to undo.
    ASSERT_NE(m.stored(), -1);
    m.chooser->geri();
    EXPECT_EQ(m.stored(), c.storedAfter) << c.stored;
    EXPECT_EQ(m.chooser->sayi, c.sayiAfter) << c.stored;
    EXPECT_EQ(m.nameText->text, shown) << "geri leaves the shown name";
  }
}

TEST(dilDegistirme, SaveReloadsTheActiveSceneWithTheNewChoice) {
  engine::AppConfig config = Menu::Config();
  engine::App app(config);
  engine::App::Scope scope(app);
  app.device.SetSystemLanguage(L::English);
  int builds = 0;
  // Counts how often the scene is built, which is how the test sees the reload.
  app.scenes.Register(1, "Menu", [&builds](engine::Scene& scene) {
    ++builds;
    engine::GameObject& play = scene.CreateObject("Play");
    play.AddComponent<engine::ui::Text>();
    play.AddComponent<textci>().sayi = 2;
    // This chooser is given no Object to refresh, so the new label text has to come from the
    // rebuilt scene.
    scene.CreateObject("Chooser").AddComponent<dilDegistirme>();
  });
  app.scenes.LoadScene(1);
  app.Step(0.02f);
  ASSERT_EQ(builds, 1);
  ASSERT_NE(app.Find("Play"), nullptr);
  EXPECT_EQ(app.Find("Play")->GetComponent<engine::ui::Text>()->text, "PLAY GAME");

  auto* chooser = app.Find("Chooser")->GetComponent<dilDegistirme>();
  chooser->diliAzalt();
  chooser->kaydet();
  app.Step(0.02f);
  app.Step(0.02f);
  EXPECT_EQ(builds, 2);
  // Looked up afresh, because the reload builds new objects and pointers into the old scene must
  // not be used.
  ASSERT_NE(app.Find("Play"), nullptr);
  EXPECT_EQ(app.Find("Play")->GetComponent<engine::ui::Text>()->text, "SPIELEN");
}

}  // namespace
