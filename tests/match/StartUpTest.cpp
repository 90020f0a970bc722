// The round controller's start-up on the master and on the others, and the arrival lines.
#include "MatchWorld.hpp"
#include "launcher/xmlReader.hpp"

namespace {

using matchtest::MatchWorld;
using matchtest::RoomSetup;

std::vector<std::string> Middles(const RoomController& rc) {
  std::vector<std::string> out;
  for (const auto& r : rc.actionReports) out.push_back(r.middleText);
  return out;
}

TEST(StartUp, MasterOpensTheMatchAndTheOthersTakeItOver) {
  MatchWorld w;
  auto& a = w.Join(" Ace ", {wire::mode::TDM, 600});
  w.Run(0.5f);
  auto& b = w.Join(" Bob ", {wire::mode::TDM, 600});
  w.Run(0.5f);

  // The master's one write.
  EXPECT_EQ(a.RoomInt(wire::room::GameStatus), 0);
  for (const char* key : {wire::room::TeamAScore, wire::room::TeamBScore, wire::room::TeamANormalScore,
                          wire::room::TeamBNormalScore, wire::room::HowPlayer})
    EXPECT_EQ(a.RoomInt(key), 0) << key;
  EXPECT_EQ(platform::GetValue<std::string>(a.room(), wire::room::C4Who), std::string());
  auto ref = platform::GetValue<float>(a.room(), wire::room::ReferenceTime);
  ASSERT_TRUE(ref);
  EXPECT_NEAR(*ref, 1000.0, 2.0);

  // The second client read it and did not write the room.
  RoomController& rb = *b.rc();
  EXPECT_FLOAT_EQ(rb.referenceTime, *ref);
  EXPECT_FLOAT_EQ(a.rc()->referenceTime, *ref);
  EXPECT_EQ(rb.currentGameMode, "TDM");
  EXPECT_EQ(b.gs().currentGameMode, "TDM");
  EXPECT_FLOAT_EQ(rb.roundDuration, 600);
  EXPECT_EQ(rb.currentKillLimit, -1);  // a "TDM" room has no kill limit
  EXPECT_EQ(rb.currentGameStatus, wire::RoundStatus::Playing);
  EXPECT_EQ(rb.previousGameStatus, wire::RoundStatus::Playing);
  EXPECT_TRUE(b.gs().menuOpened);
  EXPECT_TRUE(rb.showScoreBoard);
  EXPECT_EQ(b.gs().rc.get(), &rb);

  // Both own tables.
  for (auto* c : {&a, &b}) {
    const auto& me = c->rooms->localPlayer();
    EXPECT_EQ(me.Get<int32_t>(wire::player::Kills), 0);
    EXPECT_EQ(me.Get<int32_t>(wire::player::Deaths), 0);
    EXPECT_EQ(me.Get<int32_t>(wire::player::Team), 0);
    EXPECT_EQ(me.Get<int32_t>(wire::player::PlayerHP), -1);
    EXPECT_TRUE(me.Has(wire::player::Ping));
  }
  EXPECT_EQ(a.rc()->spectatorNames, " Ace ,  Bob ");

  // Arrival lines from the language file: the own start and the other's join.
  EXPECT_EQ(Middles(*a.rc()), (std::vector<std::string>{" Ace joined the game", " Bob joined the game"}));
  EXPECT_EQ(Middles(rb), (std::vector<std::string>{" Bob joined the game"}));
  EXPECT_EQ(rb.actionReports[0].leftText, "");
  EXPECT_EQ(rb.actionReports[0].rightText, "");
  EXPECT_EQ(rb.actionReports[0].leftTextColor, b.gs().HUDColor);
  EXPECT_LT(rb.actionReports[0].timer, 15.0f);  // ageing on every physics step
  EXPECT_GT(rb.actionReports[0].timer, 14.0f);
}

}  // namespace
