// The menu's language selector: the menu's labels follow it, it wraps past either end, the names
// are each language's own, and the choice outlives the menu (a match in between).
#include "engine/GameObject.hpp"
#include "engine/Transform.hpp"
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

class MenuLanguageTest : public MenuBackendTest {};

TEST_F(MenuLanguageTest, TheMenuFollowsTheSelectorWhichWrapsAndOutlivesTheMenu) {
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

}  // namespace
