// The lobby's identity, stored choices and selectors, on the menu scene without services.
#include "engine/ui/InputField.hpp"
#include "engine/ui/Text.hpp"
#include "launcher/xmlReader.hpp"
#include "lobby/ConnectMenu.hpp"
#include "support/GameWorld.hpp"

namespace {

using gametest::Client;

// Opens the menu scene on a fresh client, after which the tests call ConnectMenu's methods
// directly and compare its fields, labels, stored settings and log. Open has to come first, since
// it sets client, scope and menu. The scope stays entered until TearDown, so test bodies need none
// of their own. menu does not own the object it points to.
class LobbyTest : public ::testing::Test {
 protected:
  // The menu scene on a fresh App whose stored settings hold `stored` first.
  ConnectMenu& Open(const std::map<std::string, int>& stored = {}) {
    client = gametest::MakeClient({});
    engine::App& app = *client->app;
    scope = std::make_unique<engine::App::Scope>(app);
    // Settings go in before the scene loads because the menu takes its choices from them as it
    // starts.
    for (const auto& [k, v] : stored) app.prefs.SetInt(k, v);
    // A fixed starting size makes the lobby's own resize predictable: 1920x1080 becomes 1000x562.
    app.screen.SetResolution(1920, 1080, false);
    app.scenes.LoadScene(1);
    app.Step(0.02f);
    app.Step(0.02f);
    menu = app.FindObjectOfType<ConnectMenu>();
    EXPECT_TRUE(menu);
    return *menu;
  }
  void TearDown() override {
    // The scope was entered on the client's app, so it is left before that app is destroyed.
    scope.reset();
    client.reset();
  }
  std::unique_ptr<Client> client;
  std::unique_ptr<engine::App::Scope> scope;
  ConnectMenu* menu = nullptr;
};

TEST_F(LobbyTest, AFirstStartTakesTheDefaultsAndStoresStartMoneyAndLanguage) {
  ConnectMenu& m = Open();
  engine::App& app = *client->app;
  // The selected fields are table indices, not the values shown: player limit 4 reads "10" and
  // kill limit 1 reads "50".
  EXPECT_EQ(m.selectedPlayerLimit, 4);
  EXPECT_EQ(m.labelPlayerLimit->text, "10");
  EXPECT_EQ(m.selectedGameMode, 0);
  EXPECT_EQ(m.labelMode->text, "NORMAL");
  EXPECT_EQ(m.selectedSpecRoom, 0);
  EXPECT_EQ(m.labelPrivate->text, "CLOSE");
  EXPECT_EQ(m.selectedLanguages, 0);
  EXPECT_EQ(m.selectedFrom, 0);
  EXPECT_EQ(m.selectedMap, 0);
  EXPECT_EQ(m.selectedKillLimit, 1);
  EXPECT_EQ(m.labelFFALimit->text, "50");
  EXPECT_EQ(app.prefs.GetInt("StartMoney"), 1600);
  EXPECT_TRUE(app.prefs.HasKey("SelectedLanguages"));
  EXPECT_EQ(app.prefs.GetInt("SelectedLanguages"), 0);
  EXPECT_EQ(m.currentWindow, ConnectMenu::CurrentWindow::None);
  // The screen's long side became 1000 pixels.
  EXPECT_EQ(app.screen.width(), 1000);
  // 1080 * 1000 / 1920 is 562.5, and the fraction is dropped.
  EXPECT_EQ(app.screen.height(), 562);
  // rfind with position 0 tests for a prefix. "RoomVOP" has 7 characters, so 5 more follow it, and
  // their content is left open.
  EXPECT_EQ(m.roomName.rfind("RoomVOP", 0), 0u);
  EXPECT_EQ(m.roomName.size(), 12u);
}

TEST_F(LobbyTest, StoredIndicesOutsideTheirTablesFallBack) {
  ConnectMenu& m = Open({{"SelectedGameMode", 7},
                         {"SelectedPlayerLimit", -3},
                         {"SelectedSpecRoom", 2},
                         {"SelectedFrom", 8},
                         {"SelectedMap", 99}});
  // A bad index gives way to the selector's own default, which is 4 for the player limit and 0 for
  // the other four.
  EXPECT_EQ(m.selectedGameMode, 0);
  EXPECT_EQ(m.selectedPlayerLimit, 4);
  EXPECT_EQ(m.selectedSpecRoom, 0);
  EXPECT_EQ(m.selectedFrom, 0);
  EXPECT_EQ(m.selectedMap, 0);
  // The counterpart with valid indices, which must survive the start unchanged. This Open replaces
  // the first client, so m must not be used after it.
  ConnectMenu& again = Open({{"SelectedGameMode", 2}, {"SelectedPlayerLimit", 7}, {"SelectedMap", 1}});
  EXPECT_EQ(again.selectedGameMode, 2);
  EXPECT_EQ(again.selectedPlayerLimit, 7);
  EXPECT_EQ(again.selectedMap, 1);
}

TEST_F(LobbyTest, SelectorsRefuseStepsOutOfTheirTables) {
  // Index 7 is the last player limit, "16", so one step up leaves the table, as does one step down
  // from language 0. A refused step logs an error and leaves index and label alone. The country
  // and kill limit steps stay inside their tables and go through.
  ConnectMenu& m = Open({{"SelectedPlayerLimit", 7}});
  engine::App& app = *client->app;
  m.ChangePlayerLimit(+1);
  // back() is the newest error, so this check has to follow its call before anything else logs
  // one.
  EXPECT_EQ(app.log.Texts(engine::LogLevel::Error).back(), "Selected element out of bounds");
  EXPECT_EQ(m.selectedPlayerLimit, 7);
  EXPECT_EQ(m.labelPlayerLimit->text, "16");
  m.ChangeLanguage(-1);
  EXPECT_EQ(app.log.Texts(engine::LogLevel::Error).back(), "Out of bounds.");
  EXPECT_EQ(m.selectedLanguages, 0);
  m.ChangeCountry(+1);
  EXPECT_EQ(m.labelCountry->text, "Turkey");
  EXPECT_EQ(app.prefs.GetInt("SelectedFrom"), 1);
  m.ChangeFFALimit(+1);
  EXPECT_EQ(m.labelFFALimit->text, "75");
}

TEST_F(LobbyTest, TheKillLimitShowsOnlyForFfa) {
  ConnectMenu& m = Open();
  // The first child is what gets switched, not gameObjectFFALimit itself. activeSelf reads the
  // child's own flag, whatever the state of its parents.
  auto shown = [&] { return m.gameObjectFFALimit->transform().children().front()->gameObject().activeSelf(); };
  EXPECT_FALSE(shown());
  m.ChangeGameMode(+1);
  EXPECT_EQ(m.labelMode->text, "TDM");
  EXPECT_FALSE(shown());
  m.ChangeGameMode(+1);
  EXPECT_EQ(m.labelMode->text, "FFA");
  EXPECT_TRUE(shown());
  EXPECT_EQ(client->app->prefs.GetInt("SelectedGameMode"), 2);
}

TEST_F(LobbyTest, NamesAreTrimmedAndAnEmptyRoomNameChangesNothing) {
  ConnectMenu& m = Open();
  m.ChangeName("  Ace \t");
  EXPECT_EQ(m.playerName, "Ace");
  EXPECT_EQ(client->app->prefs.GetString("PlayerName"), "Ace");
  EXPECT_EQ(m.inputName->text(), "Ace");
  EXPECT_TRUE(client->app->log.Contains("New Name is Ace"));
  // A copy, because m.roomName is the field that the next call might change.
  const std::string before = m.roomName;
  m.ChangeRoomName("");
  EXPECT_EQ(m.roomName, before);
  m.ChangeRoomName("Den");
  EXPECT_EQ(m.roomName, "Den");
  EXPECT_EQ(m.inputServerName->text(), "Den");
}

TEST_F(LobbyTest, ALanguageChosenWhileRunningIsNotCarriedToTheNextStart) {
  Open();
  menu->ChangeLanguage(+1);
  EXPECT_EQ(client->app->prefs.GetInt("SelectedLanguages"), 1);
  // The setting is stored within the call, but the reader's index is checked after a frame has
  // run.
  client->app->Step(0.02f);
  EXPECT_EQ(menu->xml->currentLanguage, 1);
  client->app->scenes.LoadScene(1);
  client->app->Step(0.02f);
  client->app->Step(0.02f);
  // The start writes 0 over the stored 1, unlike the other selectors, whose valid stored indices
  // are kept.
  EXPECT_EQ(client->app->prefs.GetInt("SelectedLanguages"), 0);
}

TEST(LobbyRulesTest, TheLongSideBecomesAThousandPixels) {
  struct Case {
    int w, h;
    float ew, eh;
  };
  // Landscape, portrait, square and a size that divides evenly: 480 * 1000 / 800 is 600. The
  // 800-pixel cases show that small screens are scaled up too.
  for (const Case& c : {Case{1920, 1080, 1000, 562}, Case{1080, 1920, 562, 1000}, Case{800, 800, 1000, 1000},
                        Case{800, 480, 1000, 600}}) {
    const engine::Vector2 v = ConnectMenu::LobbyResolution(c.w, c.h);
    EXPECT_EQ(v.x, c.ew) << c.w << "x" << c.h;
    EXPECT_EQ(v.y, c.eh) << c.w << "x" << c.h;
  }
}

TEST(LobbyRulesTest, CreatedRoomsCarryTheModesDurationAndTheKillLimitOnlyForFfa) {
  // A bare menu with no scene or stored settings, so the map list and room name that the request
  // needs are filled in by hand.
  ConnectMenu m;
  m.availableMaps = {AvailableMaps{"Depot", nullptr}};
  m.roomName = "R";
  m.selectedGameMode = 1;  // "TDM"
  auto tdm = ConnectMenu::Options(m.CreateRequest());
  EXPECT_EQ(platform::GetValue<float>(tdm.customProperties, "RoundDuration"), 600.0f);
  EXPECT_FALSE(platform::HasKey(tdm.customProperties, "KillLimit"));
  EXPECT_EQ(tdm.lobbyProperties, (std::vector<std::string>{"MapName", "GameMode", "SpecMode", "RoundDuration"}));
  // The bare menu never took the default index 4 of an opened one, so the limit is 2 players and
  // not 10.
  EXPECT_EQ(tdm.maxPlayers, 2);
  EXPECT_TRUE(tdm.visible && tdm.open && tdm.cleanupCacheOnLeave);

  m.selectedGameMode = 2;  // "FFA"
  m.selectedKillLimit = 2;
  m.selectedPlayerLimit = 7;
  auto ffa = ConnectMenu::Options(m.CreateRequest());
  // Mode 2 lasts 900 seconds where mode 1 had 600. Kill limit index 2 gives 75 and player limit
  // index 7 gives 16.
  EXPECT_EQ(platform::GetValue<float>(ffa.customProperties, "RoundDuration"), 900.0f);
  EXPECT_EQ(platform::GetValue<int32_t>(ffa.customProperties, "KillLimit"), 75);
  EXPECT_EQ(platform::GetValue<std::string>(ffa.customProperties, "MapName"), "Depot");
  EXPECT_EQ(ffa.lobbyProperties.back(), "KillLimit");
  EXPECT_EQ(ffa.maxPlayers, 16);
}

TEST(LobbyRulesTest, DialogsSitAtTheirRectangles) {
  using W = ConnectMenu::CurrentWindow;
  const auto playNow = ConnectMenu::DialogRect(W::PlayNow, 1000, 562);
  ASSERT_TRUE(playNow);
  // 125 + 750 leaves 125 pixels on the right, so the dialog is centred across the 1000.
  EXPECT_EQ(playNow->x, 125);
  EXPECT_EQ(playNow->y, 31);
  EXPECT_EQ(playNow->width, 750);
  const auto info = ConnectMenu::DialogRect(W::Information, 1000, 562);
  // The offsets are fractions of half the screen: 500 * 0.43 is 215 and 281 * 0.47 is about 132.
  EXPECT_FLOAT_EQ(info->x, 500 * 0.43f);
  EXPECT_FLOAT_EQ(info->y, 281 * 0.47f);
  EXPECT_EQ(ConnectMenu::DialogRect(W::RoomNameW, 1000, 562)->height, 200);
  // A window without a dialog rectangle gives an empty result, so callers have to test it before
  // use.
  EXPECT_FALSE(ConnectMenu::DialogRect(W::Main, 1000, 562));
}

}  // namespace
