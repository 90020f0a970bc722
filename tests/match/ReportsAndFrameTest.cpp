// The report lists over the round controller's view, the counter helper, and the frame step's
// windows, frame rate and crosshair gap, one behaviour a test.
#include "MatchWorld.hpp"
#include "combat/BuyMenu.hpp"
#include "hud/Scoreboard.hpp"
#include "platform/rooms/NetworkView.hpp"

namespace {

using matchtest::MatchWorld;
using platform::ToValue;

TEST(Counter, AbsentCountsAsZeroSoTheFirstIncreaseWritesOne) {
  platform::Table room{{wire::room::TeamBScore, ToValue(4)}};
  platform::Table s;
  wire::PutIncrement(s, room, wire::room::TeamAScore);
  wire::PutIncrement(s, room, wire::room::TeamBScore);
  EXPECT_EQ(platform::GetValue<int32_t>(s, wire::room::TeamAScore), 1);
  EXPECT_EQ(platform::GetValue<int32_t>(s, wire::room::TeamBScore), 5);
  EXPECT_EQ(wire::ReadInt(room, wire::room::TeamAScore), 0);
  // A value of another type is not taken for a count.
  platform::Table odd{{wire::room::TeamAScore, ToValue(std::string("7"))}};
  EXPECT_EQ(wire::ReadInt(odd, wire::room::TeamAScore, -1), -1);
}

TEST(Reports, TeamChoiceLinesReachEveryClientAndAgeOut) {
  MatchWorld w;
  auto& a = w.Join(" Ace ", {wire::mode::TDM, 600});
  auto& b = w.Join(" Bob ", {wire::mode::TDM, 600});
  w.Run(0.2f);
  {
    engine::App::Scope scope(*b.app);
    auto* view = b.rooms->FindView(wire::kRoomControllerView);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->RPC(wire::rpc::PostActivityRemote.name, platform::RpcTarget::All, std::string(""),
                          std::string(" Bob joined team"), std::string("Terorist"), 0, 2));
  }
  w.Run(0.2f);
  for (auto* c : {&a, &b}) {
    const auto& last = c->rc()->actionReports.back();
    EXPECT_EQ(last.middleText, " Bob joined team");
    EXPECT_EQ(last.rightText, "Terorist");
    EXPECT_EQ(last.leftTextColor, c->gs().HUDColor);
    EXPECT_EQ(last.rightTextColor, c->gs().teamBColor);
  }
  EXPECT_EQ(RoomController::ReportColor(1), a.gs().teamAColor);
  EXPECT_EQ(RoomController::ReportColor(7), a.gs().HUDColor);

  // At most three lines: a fourth pushes the oldest out at once.
  RoomController& ra = *a.rc();
  ASSERT_EQ(ra.actionReports.size(), 3u);
  {
    engine::App::Scope scope(*a.app);
    a.gs().updateActionReports = false;
    ra.PostActivityRemote("", "fourth", "", 0, 0);
  }
  ASSERT_EQ(ra.actionReports.size(), 3u);
  EXPECT_EQ(ra.actionReports[0].middleText, " Bob joined the game");
  EXPECT_EQ(ra.actionReports[2].middleText, "fourth");
  EXPECT_TRUE(a.gs().updateActionReports);

  // Every line goes 15 seconds after it was added.
  a.gs().updateActionReports = false;
  w.Run(14.9f);
  EXPECT_EQ(ra.actionReports.size(), 1u);  // only "fourth" is younger than 15 s
  EXPECT_TRUE(a.gs().updateActionReports);
  w.Run(0.2f);
  EXPECT_TRUE(ra.actionReports.empty());
}

TEST(Reports, TheKillFeedKeepsFiveLines) {
  MatchWorld w;
  auto& a = w.Join(" Ace ", {wire::mode::TDM, 600});
  RoomController& ra = *a.rc();
  {
    engine::App::Scope scope(*a.app);
    for (int i = 0; i < 6; ++i) ra.PostActivityRemoteWeapons(" Ace ", "[AK]", std::to_string(i), 1, 2);
  }
  ASSERT_EQ(ra.actionWeaponsReports.size(), 5u);
  EXPECT_EQ(ra.actionWeaponsReports.front().rightText, "1");
  EXPECT_EQ(ra.actionWeaponsReports.front().leftTextColor, a.gs().teamAColor);
}

TEST(FrameStep, TabClosesTheScoreboardAndBOpensTheBuyMenu) {
  MatchWorld w;
  auto& a = w.Join(" Ace ", {wire::mode::TDM, 600});
  RoomController& rc = *a.rc();
  auto* sb = rc.GetComponent<Scoreboard>();
  auto* bm = rc.GetComponent<BuyMenu>();
  w.Run(0.1f);
  EXPECT_TRUE(sb->enabled());  // the team choice is made on the scoreboard
  EXPECT_TRUE(a.gs().menuOpened);

  a.app->input.TapKey(engine::KeyCode::Tab);
  w.Run(0.1f);
  EXPECT_FALSE(rc.showScoreBoard);
  EXPECT_FALSE(sb->enabled());
  EXPECT_FALSE(a.gs().menuOpened);

  bm->buySection = BuyMenu::BuySection::Sniper;
  a.app->input.TapKey(engine::KeyCode::B);
  w.Run(0.1f);
  EXPECT_TRUE(rc.showBuyMenu);
  EXPECT_TRUE(bm->enabled());
  EXPECT_EQ(bm->buySection, BuyMenu::BuySection::Secondary);
  EXPECT_TRUE(a.gs().menuOpened);

  // Opening the scoreboard closes the buy menu.
  {
    engine::App::Scope scope(*a.app);
    rc.ShowScoreboard();
  }
  EXPECT_TRUE(rc.showScoreBoard);
  EXPECT_FALSE(rc.showBuyMenu);
}

TEST(FrameStep, FrameRateIsMeasuredOverOneSecond) {
  MatchWorld w;
  auto& a = w.Join(" Ace ", {wire::mode::TDM, 600});
  w.Run(1.5f);
  EXPECT_NEAR(a.gs().currentFPS, 50.0f, 0.5f);  // the world steps 50 frames a second
}

TEST(FrameStep, TheCrosshairGapRelaxesTowardsFive) {
  MatchWorld w;
  auto& a = w.Join(" Ace ", {wire::mode::TDM, 600});
  RoomController& rc = *a.rc();
  w.Run(0.3f);
  rc.distance = 15.5f;
  w.Run(1.2f);
  EXPECT_NEAR(rc.distance, 5.0f, 0.01f);
}

}  // namespace
