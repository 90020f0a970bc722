// The menu a player meets: the language selector (the labels follow it, it wraps, the names are each
// language's own, the choice outlives the menu) and the way out (Escape and EXIT).
#include "ads/ReklamScript.hpp"
#include "engine/GameObject.hpp"
#include "engine/Transform.hpp"
#include "platform/ads/AdService.hpp"
#include "support/MenuWorld.hpp"

namespace {

using namespace menutest;

std::string Label(Client& c, const char* object) {
  engine::App::Scope scope(*c.app);
  engine::GameObject* o = c.app->Find(object);
  if (!o) return "<none>";
  if (auto* t = o->GetComponent<engine::ui::Text>()) return t->text;
  if (engine::Transform* child = o->transform().Find("Text"))
    if (auto* t = child->gameObject().GetComponent<engine::ui::Text>()) return t->text;
  return "<no text>";
}

void Press(Client& c, const char* button) {
  engine::App::Scope scope(*c.app);
  c.app->Find(button)->GetComponent<engine::ui::Button>()->onClick.Invoke();
}

class MenuTest : public MenuBackendTest {};

TEST_F(MenuTest, TheMenuFollowsTheSelectorWhichWrapsAndOutlivesTheMenu) {
  MenuOptions o;
  o.client.seed = 31;
  auto c = MakeMenuClient(backend->port, o);
  ASSERT_TRUE(StartToMenu(*c)) << c->Log();
  EXPECT_EQ(Label(*c, "LanguageValue"), "English");
  EXPECT_EQ(Label(*c, "QuickPlay"), "PLAY GAME");
  EXPECT_EQ(Label(*c, "Leaderboard"), "LEADERBOARD");
  // What each step shows, from English on: the names as each language writes its own, "Deutsch"
  // turns the menu German, and ">" past "العربية" comes back to English.
  struct Row {
    const char* name;
    const char* quickPlay;
  };
  const Row rows[] = {{"Türkçe", "PLAY GAME"},   {"Deutsch", "SPIELEN"},   {"Русский", "PLAY GAME"},
                      {"Français", "PLAY GAME"}, {"Svenska", "PLAY GAME"}, {"العربية", "PLAY GAME"},
                      {"English", "PLAY GAME"}};
  for (const Row& row : rows) {
    Press(*c, "LanguageRight");
    EXPECT_EQ(Label(*c, "LanguageValue"), row.name);
    EXPECT_EQ(Label(*c, "QuickPlay"), row.quickPlay) << row.name;
  }
  Press(*c, "LanguageLeft");
  EXPECT_EQ(Label(*c, "LanguageValue"), "العربية");
  EXPECT_FALSE(c->HasLine("Out of bounds.")) << c->Log();
  // German: the labels of the panels and of the hidden pages alike.
  for (int i = 0; i < 3; ++i) Press(*c, "LanguageRight");
  ASSERT_EQ(Label(*c, "LanguageValue"), "Deutsch");
  EXPECT_EQ(Label(*c, "Leaderboard"), "BESTENLISTE");
  EXPECT_EQ(Label(*c, "Refresh"), "AKTUALISIEREN");
  EXPECT_EQ(Label(*c, "QualityCaption"), "Qualität");
  // The menu made again (as after a match) keeps the choice, in the lobby's language too.
  const std::size_t loads = c->loadedScenes.size();
  {
    engine::App::Scope scope(*c->app);
    c->app->scenes.LoadScene(1);
  }
  ASSERT_TRUE(gametest::StepUntil(*c, [&] { return c->loadedScenes.size() > loads && InMenu(*c); }));
  gametest::StepFor({c.get()}, 0.1);
  EXPECT_EQ(Label(*c, "LanguageValue"), "Deutsch");
  EXPECT_EQ(Label(*c, "QuickPlay"), "SPIELEN");
  engine::App::Scope scope(*c->app);
  EXPECT_EQ(c->app->prefs.GetInt("SelectedLanguages", 0), 2);
}

// Escape closes what lies on top, then asks; QUIT ends the program, the close box keeps playing.
TEST_F(MenuTest, EscapeClosesAPageThenAsksToQuit) {
  MenuOptions o;
  o.client.seed = 32;
  auto c = MakeMenuClient(backend->port, o);
  ASSERT_TRUE(StartToMenu(*c)) << c->Log();
  engine::App& app = *c->app;
  auto escape = [&] {
    engine::App::Scope scope(app);
    app.input.FeedKey(engine::KeyCode::Escape, true);
    app.Step(0.016f);
    app.input.FeedKey(engine::KeyCode::Escape, false);
    app.Step(0.016f);
  };
  Press(*c, "Shop");
  ASSERT_NE(app.Find("ShopPage"), nullptr);
  escape();
  EXPECT_FALSE(app.Find("ShopPage") && app.Find("ShopPage")->activeSelf());
  EXPECT_FALSE(PopupShows(*c, "Quit"));
  escape();
  ASSERT_TRUE(PopupShows(*c, "Quit"));
  EXPECT_EQ(Text(Popup(*c)->labelMessage), "Quit the game?");
  escape();  // no
  EXPECT_FALSE(PopupShows(*c, "Quit"));
  EXPECT_FALSE(app.quitRequested());
  Press(*c, "Exit");  // the button asks the same
  ASSERT_TRUE(PopupShows(*c, "Quit"));
  EXPECT_EQ(Text(Popup(*c)->labelButton), "QUIT");
  PressPopup(*c);
  EXPECT_TRUE(app.quitRequested());
}

// A rewarded advert watched in the menu against the real backend: the balance shown is the
// backend's before, during and after (no climb that snaps back), and the backend holds no more.
TEST_F(MenuTest, ARewardedAdvertShowsNoCoinsTheBackendDidNotGrant) {
  MenuOptions o;
  o.client.seed = 33;
  auto c = MakeMenuClient(backend->port, o);
  ASSERT_TRUE(StartToMenu(*c)) << c->Log();
  ASSERT_TRUE(gametest::StepUntil(*c, [&] { return Coins(*c) == "0"; })) << Coins(*c);
  bool rewarded = false;
  {
    engine::App::Scope scope(*c->app);
    c->app->GetService<platform::AdService>()->rewardedVideo().OnAdRewarded.Add(
        c->app.get(), [&](const platform::Reward&) { rewarded = true; });
  }
  ASSERT_TRUE(gametest::StepUntil(*c, [&] {
    engine::App::Scope scope(*c->app);
    return Quorvel::ReklamScript::RewardedReklamHazirMi();
  }));
  Press(*c, "WatchAds");
  std::string highest = Coins(*c);
  ASSERT_TRUE(gametest::StepUntil(*c, [&] {
    highest = std::max(highest, Coins(*c));
    return rewarded;
  })) << c->Log();
  gametest::StepFor({c.get()}, 3);  // past the former tween and its reload
  highest = std::max(highest, Coins(*c));
  EXPECT_EQ(highest, "0");
  EXPECT_EQ(Coins(*c), "0");
  engine::App::Scope scope(*c->app);
  c->app->GetService<platform::AdService>()->rewardedVideo().OnAdRewarded.Remove(c->app.get());
}

}  // namespace
