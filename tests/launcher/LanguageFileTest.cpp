// The shipped language file: seven languages in the lobby's order, every one with all 111 names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/App.hpp"
#include "launcher/LanguageFile.hpp"
#include "launcher/xmlReader.hpp"
#include "support/QuietConfig.hpp"

namespace {

std::string ReadShippedFile() {
  engine::App app(testing_support::QuietConfig());
  engine::App::Scope scope(app);
  const auto file = LoadLanguageFile();
  EXPECT_FALSE(file->text.empty()) << LanguageFilePath();
  EXPECT_EQ(LoadLanguageFile(), file);  // read once per App
  return file->text;
}

bool StartsWithBlank(const std::string& s) { return !s.empty() && s.front() == ' '; }
bool EndsWithBlank(const std::string& s) { return !s.empty() && s.back() == ' '; }

TEST(LanguageFile, SevenLanguagesInLobbyOrderWithEveryName) {
  std::vector<xmlReader::Language> languages;
  xmlReader::Language obj;
  ASSERT_EQ(xmlReader::ParseLanguages(ReadShippedFile(), languages, obj), "");
  const std::vector<std::string> lobbyOrder = {"English", "Turkish", "Deutsch", "Russian",
                                               "French",  "Swedish", "Arabic"};
  ASSERT_EQ(languages.size(), lobbyOrder.size());
  for (size_t i = 0; i < languages.size(); ++i) {
    EXPECT_EQ(languages[i].size(), 111u) << lobbyOrder[i];
    for (const std::string& key : xmlReader::KeyNames()) {
      auto it = languages[i].find(key);
      ASSERT_NE(it, languages[i].end()) << lobbyOrder[i] << " lacks " << key;
      EXPECT_FALSE(it->second.empty()) << lobbyOrder[i] << " " << key;
    }
    EXPECT_EQ(languages[i].at("Name"), lobbyOrder[i]);
  }
}

// Labels that are glued to a number or a name on screen keep their blanks in every translation
// ("Respawn in " + 5 + " seconds"), so no language runs words together.
TEST(LanguageFile, GluedLabelsKeepTheirBlanksInEveryLanguage) {
  std::vector<xmlReader::Language> languages;
  xmlReader::Language obj;
  ASSERT_EQ(xmlReader::ParseLanguages(ReadShippedFile(), languages, obj), "");
  ASSERT_FALSE(languages.empty());
  for (const std::string& key : xmlReader::KeyNames()) {
    const std::string& english = languages[0].at(key);
    for (size_t i = 1; i < languages.size(); ++i) {
      const std::string& other = languages[i].at(key);
      EXPECT_EQ(StartsWithBlank(other), StartsWithBlank(english)) << key << " in language " << i;
      EXPECT_EQ(EndsWithBlank(other), EndsWithBlank(english)) << key << " in language " << i;
    }
  }
  // The prefix and suffix labels of the HUD and the scoreboard are the ones that need them.
  for (const char* key : {"button62", "button74", "button86"}) EXPECT_TRUE(EndsWithBlank(languages[0].at(key))) << key;
  for (const char* key : {"button63", "button75", "button77"})
    EXPECT_TRUE(StartsWithBlank(languages[0].at(key))) << key;
}

}  // namespace
