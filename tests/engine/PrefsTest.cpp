/*
 * Checks that settings pass from one App to the next through a JSON file per profile, that damaged
 * files and non-finite floats don't break loading, and how the device id, language and opened
 * links behave. The file tests use a fixture that gives each test its own folder; an App built
 * from its Config reads the stored file, and Step or Save writes it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "support/Recorder.hpp"

using namespace engine;
namespace fs = std::filesystem;

namespace {

class PrefsFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep runs side by side apart. The folder is only named
    // here; saving has to create it.
    dir_ = fs::temp_directory_path() / ("vantrell-prefs-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  AppConfig Config(const std::string& profile) {
    AppConfig c = testing_support::QuietConfig();
    c.persistentPrefs = true;
    c.dataFolder = dir_;
    c.profile = profile;
    return c;
  }
  fs::path dir_;
};

TEST_F(PrefsFiles, ValuesPersistPerProfileAtTheEndOfTheFrame) {
  {
    // The inner scope ends this App before the next one opens, so the values below can only come
    // from the file.
    App app(Config("alice"));
    EXPECT_FALSE(app.prefs.HasKey("Quality"));
    app.prefs.SetInt("Quality", 3);
    app.prefs.SetFloat("MouseSensitivity", 2.5f);
    app.prefs.SetString("PlayerName", "VOP12345 \"quoted\" \xC3\xA7");
    // No Save call: ending the frame writes the changes and must leave no temporary file behind.
    app.Step(0.02f);
    EXPECT_TRUE(fs::exists(dir_ / "prefs-alice.json"));
    EXPECT_FALSE(fs::exists(dir_ / "prefs-alice.json.tmp"));
  }
  App again(Config("alice"));
  EXPECT_EQ(again.prefs.GetInt("Quality"), 3);
  EXPECT_FLOAT_EQ(again.prefs.GetFloat("MouseSensitivity"), 2.5f);
  EXPECT_EQ(again.prefs.GetString("PlayerName"), "VOP12345 \"quoted\" \xC3\xA7");
  // A value of another type reads as the default.
  EXPECT_EQ(again.prefs.GetInt("PlayerName", -1), -1);
  again.prefs.DeleteKey("Quality");
  EXPECT_FALSE(again.prefs.HasKey("Quality"));
  App other(Config("bob"));
  EXPECT_FALSE(other.prefs.HasKey("PlayerName"));
}

TEST_F(PrefsFiles, ACorruptFileReadsAsEmptyAndSaysSo) {
  fs::create_directories(dir_);
  for (const char* text : {"{ not json", "[]", "{\"values\": {\"a\": {\"int\": \"x\"}}}", ""}) {
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // the App reads it; it also replaces what the previous round saved.
    std::ofstream(dir_ / "prefs-broken.json") << text;
    App app(Config("broken"));
    EXPECT_TRUE(app.prefs.values().empty()) << text;
    EXPECT_TRUE(app.log.Contains(
                    "stored settings prefs-broken.json are unreadable (not a settings document); starting empty") ||
                app.log.Contains("stored settings prefs-broken.json are unreadable (bad entry); starting empty"))
        << text;
    app.prefs.SetInt("a", 1);
    ASSERT_TRUE(app.prefs.Save());
    App back(Config("broken"));
    EXPECT_EQ(back.prefs.GetInt("a"), 1);
  }
}

TEST_F(PrefsFiles, FloatsThatAreNotNumbersDoNotSpoilTheFile) {
  {
    App app(Config("odd"));
    app.prefs.SetInt("Quality", 3);
    // JSON has no literal for NaN or the infinities, so they need a form of their own that still
    // reads back.
    app.prefs.SetFloat("Nan", std::numeric_limits<float>::quiet_NaN());
    app.prefs.SetFloat("Up", std::numeric_limits<float>::infinity());
    app.prefs.SetFloat("Down", -std::numeric_limits<float>::infinity());
    ASSERT_TRUE(app.prefs.Save());
  }
  App again(Config("odd"));
  EXPECT_TRUE(again.log.lines().empty());
  EXPECT_EQ(again.prefs.GetInt("Quality"), 3);
  EXPECT_TRUE(std::isnan(again.prefs.GetFloat("Nan")));
  EXPECT_EQ(again.prefs.GetFloat("Up"), std::numeric_limits<float>::infinity());
  EXPECT_EQ(again.prefs.GetFloat("Down"), -std::numeric_limits<float>::infinity());
}

TEST(Device, IdentifierIsARandomSecretKeptInTheSettings) {
  // Both come from the same configuration call, yet their ids must differ, so an id can't follow
  // from the configuration.
  App a(testing_support::QuietConfig()), b(testing_support::QuietConfig());
  std::string id = a.device.deviceUniqueIdentifier();
  EXPECT_EQ(id.size(), 32u);
  EXPECT_EQ(a.device.deviceUniqueIdentifier(), id);
  EXPECT_EQ(a.prefs.GetString(Device::kIdKey), id);
  EXPECT_NE(b.device.deviceUniqueIdentifier(), id);
  for (const auto& line : a.log.lines()) EXPECT_EQ(line.text.find(id), std::string::npos);
}

TEST(Device, LanguageComesFromTheLocale) {
  // The code before the underscore decides; region and encoding don't matter, and an unlisted code
  // gives Unknown.
  EXPECT_EQ(LanguageFromLocale("de_DE.UTF-8"), SystemLanguage::German);
  EXPECT_EQ(LanguageFromLocale("tr"), SystemLanguage::Turkish);
  EXPECT_EQ(LanguageFromLocale("xx_YY"), SystemLanguage::Unknown);
}

TEST(Device, OpenedLinksAreRecorded) {
  App a(testing_support::QuietConfig());
  a.device.OpenURL("http://example.invalid/page");
  EXPECT_EQ(a.device.openedUrls().back(), "http://example.invalid/page");
}

}  // namespace
