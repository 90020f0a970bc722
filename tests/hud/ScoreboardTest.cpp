// The scoreboard: the join rule as a table, the chooser's enabled pictures, the board window's rows
// and the empty column, on clients in one room over the loopback hub with the GUI recorder.
#include <gtest/gtest.h>

#include "engine/gui/GUI.hpp"
#include "engine/gui/GuiRecorder.hpp"
#include "hud/Scoreboard.hpp"
#include "match/MatchWorld.hpp"

namespace {

using engine::gui::DrawKind;
using matchtest::Client;
using matchtest::MatchWorld;
using platform::ToValue;

TEST(ScoreboardJoinRule, OnlyTheSmallerTeamOrEitherWhenLevelAndTeamless) {
  struct {
    int team, ourTeam, a, b, respawn;
    bool can;
  } rows[] = {
      {1, 1, 3, 3, -1, false}, {2, 1, 3, 3, -1, false},  // 3:3 in team 1: both closed
      {1, 0, 3, 3, -1, true},  {2, 0, 3, 3, -1, true},   // level and teamless: either
      {2, 1, 4, 3, -1, true},  {1, 2, 4, 3, -1, false},  // 4:3: team 1 may go to 2, not 2 to 1
      {2, 0, 4, 3, -1, true},  {1, 0, 4, 3, -1, false},  // teamless joins the smaller one
      {1, 0, 3, 3, 4, false},  {2, 0, 3, 4, 0, false},   // waiting to respawn: never
  };
  for (const auto& r : rows)
    EXPECT_EQ(Scoreboard::CanJoin(wire::ToTeam(r.team), wire::ToTeam(r.ourTeam), r.a, r.b, r.respawn), r.can)
        << "team " << r.team << " ours " << r.ourTeam << " " << r.a << ":" << r.b << " respawn " << r.respawn;
}

struct ScoreboardRoom : ::testing::Test {
  MatchWorld w;
  std::shared_ptr<engine::gui::GuiRecorder> gui;
  Client* me = nullptr;

  void JoinAs(const std::string& mode) {
    me = &w.Join("Ace", {mode, 600});
    engine::App::Scope scope(*me->app);
    gui = engine::gui::GuiRecorder::Install(*me->app);
    me->app->screen.SetResolution(1000, 562, false);
    w.Run(0.1f);
  }
  const engine::gui::DrawCommand* Button(const engine::Rect& at) const {
    for (const auto* c : gui->All(DrawKind::Button))
      if (c->rect == at) return c;
    return nullptr;
  }
};

TEST_F(ScoreboardRoom, TheFirstOpeningInATeamModeIsTheChooser) {
  JoinAs(wire::mode::TDM);
  ASSERT_TRUE(me->rc()->showScoreBoard);
  // The chooser window at (500 - 355, 281 - 150); its two pictures enabled for a teamless player.
  const auto* window = gui->Find(DrawKind::Window);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->rect, engine::Rect(145, 131, 710, 300));
  ASSERT_NE(gui->Find(DrawKind::Label, "COUNTER"), nullptr);
  ASSERT_NE(gui->Find(DrawKind::Label, "TERORIST"), nullptr);
  const auto* counter = Button(engine::Rect(145, 131, 350, 247));
  ASSERT_NE(counter, nullptr);
  EXPECT_TRUE(counter->enabled);
  // Choosing team 1 closes the board and later openings show the board.
  gui->Click({300, 250});
  w.Step();
  w.Step();
  EXPECT_EQ(me->rc()->sb->ShowFirst, 1);
  EXPECT_FALSE(me->rc()->showScoreBoard);
}

TEST_F(ScoreboardRoom, TheBoardShowsRoomLineRowsAndAnEmptyColumn) {
  JoinAs(wire::mode::TDM);
  me->rc()->sb->ShowFirst = 1;
  {
    engine::App::Scope scope(*me->app);
    me->rooms->SetLocalPlayerProperties({{wire::player::Team, ToValue(1)}, {wire::player::PlayerHP, ToValue(100)}});
  }
  w.Run(0.5f);
  {
    engine::App::Scope scope(*me->app);
    me->rc()->RefreshPlayerList();
    me->rc()->showScoreBoard = true;
  }
  w.Step();
  w.Step();
  const auto* window = gui->Find(DrawKind::Window);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->rect, engine::Rect(75, 31, 850, 500));
  EXPECT_NE(gui->Find(DrawKind::Label, "Room - 1/16 - TDM"), nullptr);
  EXPECT_NE(gui->Find(DrawKind::Label, "Ace"), nullptr);
  EXPECT_EQ(gui->Find(DrawKind::Label, "*"), nullptr);    // alive: no dead marker
  EXPECT_NE(gui->Find(DrawKind::Label, "..."), nullptr);  // team B is empty
  const auto* empty = gui->Find(DrawKind::Label, "...");
  EXPECT_FLOAT_EQ(empty->tint.a, 0.5f);
  // At 1:0 the team-1 player may move to the smaller team 2 but not join his own again.
  const auto* teamB = Button(engine::Rect(75 + 175, 31 + 50, 150, 30));
  ASSERT_NE(teamB, nullptr);
  EXPECT_TRUE(teamB->enabled);
  const auto* teamA = Button(engine::Rect(75 + 15, 31 + 50, 150, 30));
  ASSERT_NE(teamA, nullptr);
  EXPECT_FALSE(teamA->enabled);
}

}  // namespace
