// The match blackboard: its initial values, the colour text, and the per-App masking value.
#include <gtest/gtest.h>

#include "engine/App.hpp"
#include "match/GameSettings.hpp"
#include "match/RoomController.hpp"
#include "match/RoundClock.hpp"
#include "support/QuietConfig.hpp"

namespace {

// The seed is explicit because the masking value is drawn from the App's generator.
engine::AppConfig Quiet(uint64_t seed) { return testing_support::QuietConfig(seed); }

TEST(GameSettings, ColorToHexDropsAlpha) {
  EXPECT_EQ(GameSettings::ColorToHex({1, 0, 0, 1}), "FF0000");
  EXPECT_EQ(GameSettings::ColorToHex({0, 1, 0, 0.3f}), "00FF00");
  EXPECT_EQ(GameSettings::ColorToHex({0.24705882f, 0.5058824f, 0.7294118f, 1}), "3F81BA");
  // Channels are rounded, not cut off: 0.254 x 255 is 64.77 and gives 65, hex 41, and 0.395 x 255
  // is 100.7 and gives 101, hex 65.
  EXPECT_EQ(GameSettings::ColorToHex({0.254f, 1, 0.395f, 1}), "41FF65");
}

TEST(GameSettings, OnePerApp) {
  engine::App a(Quiet(7)), b(Quiet(8));
  GameSettings* ga;
  {
    // Get finds its App through the current scope, whereas Global below is asked of an App
    // directly and needs none.
    engine::App::Scope scope(a);
    ga = &GameSettings::Get();
    EXPECT_EQ(ga, &GameSettings::Get());
  }
  GameSettings& gb = b.Global<GameSettings>();
  EXPECT_NE(ga, &gb);
  ga->C4Who = "x";
  EXPECT_EQ(gb.C4Who, "");
}

// Values no behaviour test reads yet. The buy-menu key (B) and the report limits (3 and 5) are
// covered where they act: FrameStep.TabClosesTheScoreboardAndBOpensTheBuyMenu,
// Reports.TeamChoiceLinesReachEveryClientAndAgeOut and Reports.TheKillFeedKeepsFiveLines.
TEST(GameSettings, StartsWithTheTabledValues) {
  engine::App b(Quiet(8));
  GameSettings& gb = b.Global<GameSettings>();
  EXPECT_EQ(gb.input.switchWeaponIndex, 1);
  EXPECT_FLOAT_EQ(gb.defaultFOV, 60);
  EXPECT_FLOAT_EQ(gb.currentFOV, 60);
  EXPECT_FLOAT_EQ(gb.mouseSensitivity, 1.7f);
  // Only a starting value, replaced once the frame step has measured a rate.
  EXPECT_FLOAT_EQ(gb.currentFPS, 100);
  EXPECT_EQ(gb.teamAName, "Counter");
  EXPECT_EQ(gb.teamBName, "Terorist");
  EXPECT_EQ(gb.playerKeysNames[GameSettings::kBuyMenuKey], "Buy Menu");
  EXPECT_EQ(gb.playerKeys[2], engine::KeyCode::Alpha3);
  EXPECT_EQ(gb.playerKeys[11], engine::KeyCode::LeftShift);
  EXPECT_EQ(gb.playerKeysNames[16], "Team Chat");
  EXPECT_EQ(gb.chatMessagesLimit, 3);
  // Still unset because this App has loaded no map and so has no round controller.
  EXPECT_FALSE(gb.rc);
  EXPECT_FALSE(gb.guiSkin);
  EXPECT_EQ(gb.timeStyle.fontSize, 0);  // created empty; the style set-up fills it
}

TEST(GameSettings, MaskingValueComesFromTheAppsGenerator) {
  engine::App a(Quiet(42)), b(Quiet(42)), c(Quiet(43));
  int ca = a.Global<GameSettings>().cnst;
  EXPECT_EQ(ca, b.Global<GameSettings>().cnst);  // same seed, same draw
  EXPECT_NE(ca, c.Global<GameSettings>().cnst);
  EXPECT_GE(ca, GameSettings::kMaskMin);
  const GameSettings& gs = a.Global<GameSettings>();
  // Zero and a negative value are included because masking must change them too and still give
  // back the exact number.
  for (int plain : {0, 1600, 250, 16000, -1}) {
    EXPECT_NE(gs.Obfuscate(plain), plain);
    EXPECT_EQ(gs.Deobfuscate(gs.Obfuscate(plain)), plain);
  }
}

// Rounding up comes before the split into minutes and seconds, so 59.9 becomes 60 and shows 01:00,
// never 00:60. Whole hours are dropped: 3600.5 becomes 3601 seconds and shows 00:01.
TEST(RoundClock, TextsRoundUpToWholeSeconds) {
  struct Case {
    float left;
    const char* text;
  } cases[] = {{65.3f, "01:06"}, {59.9f, "01:00"},   {60.0f, "01:00"},   {0.1f, "00:01"},
               {0.0f, "00:00"},  {599.95f, "10:00"}, {3600.5f, "00:01"}, {3661.0f, "01:01"}};
  for (const auto& c : cases) EXPECT_EQ(RoundClock::Text(c.left), c.text) << c.left;
  float m, s;
  // This overload hands back the numbers instead of text: 125.2 rounds up to 126, which is 2
  // minutes and 6 seconds.
  RoundClock::Text(125.2f, m, s);
  EXPECT_FLOAT_EQ(m, 2);
  EXPECT_FLOAT_EQ(s, 6);
}

// The first three elapsed times are quarters, which a float holds exactly, so they are true halves
// after the multiplication.
TEST(RoundClock, TenthsRoundHalvesToEven) {
  // elapsed x 10 lands on a half: 2.5 -> 2, 7.5 -> 8, 12.5 -> 12.
  EXPECT_FLOAT_EQ(RoundClock::TimeLeft(240, 0.25f), 239.8f);
  EXPECT_FLOAT_EQ(RoundClock::TimeLeft(240, 0.75f), 239.2f);
  EXPECT_FLOAT_EQ(RoundClock::TimeLeft(240, 1.25f), 238.8f);
  // Away from a half the nearest tenth wins: 4.04 counts as 4.0 and leaves 1.0, while 4.06 counts
  // as 4.1 and leaves 0.9.
  EXPECT_FLOAT_EQ(RoundClock::TimeLeft(5, 4.04f), 1.0f);
  EXPECT_FLOAT_EQ(RoundClock::TimeLeft(5, 4.06f), 0.9f);
}

}  // namespace
