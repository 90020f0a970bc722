// The radar: anchors, tags by mode and team, world-to-radar positions, the whole-blip rule at the
// range's edge, and an enemy's firing marker fading after 7.5 s while a team mate stays.
#include <gtest/gtest.h>

#include "combat/RadarSystem.hpp"
#include "combat/TagFire.hpp"
#include "engine/App.hpp"
#include "engine/gui/GuiRecorder.hpp"
#include "match/GameSettings.hpp"
#include "player/PlayerNetwork.hpp"
#include "support/PlayerWorld.hpp"
#include "support/QuietConfig.hpp"

namespace {

using engine::Vector2;
using engine::Vector3;
using engine::gui::DrawKind;

TEST(RadarAnchor, CornersByAlignment) {
  using A = RadarSystem::Alignment;
  struct {
    A a;
    Vector2 want;
  } rows[] = {{A::None, {7, 9}},         {A::LeftTop, {7, 9}},       {A::RightTop, {887, 9}},   {A::LeftBot, {7, 329}},
              {A::RightBot, {887, 329}}, {A::MiddleTop, {447, 409}}, {A::MiddleBot, {447, 329}}};
  for (const auto& r : rows) EXPECT_EQ(RadarSystem::AnchoredCorner(r.a, 400, 1280, 720, {7, 9}), r.want);
  EXPECT_EQ(RadarSystem::AnchoredCorner(A::MiddleTop, 400, 1280, 720, {0, 0}), Vector2(440, 400));
  EXPECT_EQ(RadarSystem::AnchoredCorner(A::MiddleTop, 400, 1281, 720, {0, 0}), Vector2(440, 400));  // integer half
}

TEST(RadarTags, ByModeAndTeam) {
  struct {
    const char* mode;
    const char* team;
    const char *two, *three, *five;
  } rows[] = {{"TDM", "CT", "Teror", "CT", "C4Null"},
              {"NORMAL", "T", "Counter", "T", "C4Take"},
              {"FFA", "CT", "CT", "T", "keep"},
              {"FFA", "T", "CT", "T", "keep"}};
  for (const auto& r : rows) {
    std::vector<std::string> tags{"a", "b", "x", "y", "c", "keep"};
    RadarSystem::RewriteTags(tags, r.mode, r.team);
    EXPECT_EQ(tags[2], r.two) << r.mode << r.team;
    EXPECT_EQ(tags[3], r.three) << r.mode << r.team;
    EXPECT_EQ(tags[5], r.five) << r.mode << r.team;
    EXPECT_EQ(tags[0], "a");
  }
}

struct RadarWorld : ::testing::Test {
  engine::App app{testing_support::QuietConfig(1, "radar")};
  engine::App::Scope scope{app};
  std::shared_ptr<engine::gui::GuiRecorder> gui = engine::gui::GuiRecorder::Install(app);
  RadarSystem* radar = nullptr;
  std::shared_ptr<engine::Texture2D> blip = engine::Texture2D::Solid("blip", 10, 10, engine::Color(1, 0, 0, 1));

  void Build() {
    app.screen.SetResolution(1280, 720, false);
    GameSettings::Get().currentGameMode = "TDM";
    auto& me = app.CreateObject("Me");
    auto& pn = me.AddComponent<PlayerNetwork>();
    app.Step(0.02f);
    pn.TeamName = "CT";
    radar = &me.AddComponent<RadarSystem>();
    radar->PositionAlignment = RadarSystem::Alignment::LeftTop;
    radar->Size = 200;
    radar->Distance = 100;
    radar->EnemyTag = {"", "", "", "", "", ""};
    radar->Navtexture = {nullptr, nullptr, blip, blip, nullptr, nullptr};
    app.Step(0.02f);
  }
  engine::GameObject& Put(const char* tag, Vector3 at) {
    auto& o = app.CreateObject(tag);
    o.SetTag(tag);
    o.transform().SetPosition(at);
    return o;
  }
  int Blips() const { return static_cast<int>(gui->All(DrawKind::Texture).size()); }
};

TEST_F(RadarWorld, WorldPointsMapWithPlusZUp) {
  Build();
  // Centre at (100, 100); one unit is one pixel at scale 1.
  EXPECT_EQ(radar->ConvertToNavPosition({0, 0, 0}), Vector2(100, 100));
  EXPECT_EQ(radar->ConvertToNavPosition({30, 5, 40}), Vector2(130, 60));
  radar->Scale = 2;
  app.Step(0.02f);
  EXPECT_EQ(radar->ConvertToNavPosition({30, 0, 40}), Vector2(115, 80));
}

TEST_F(RadarWorld, AtTheRangeTheBlipMustFitInsideTheDisc) {
  Build();
  radar->Distance = 94;  // the disc's radius is 100; a 10 px blip fits up to 95 from the centre
  Put("CT", {94, 0, 0});
  app.Step(0.02f);
  EXPECT_EQ(Blips(), 1);  // exactly at the range and inside the disc
  radar->Distance = 100;
  Put("CT", {96, 0, 0});  // within range, but the blip would cross the rim
  app.Step(0.02f);
  EXPECT_EQ(Blips(), 1);
}

TEST_F(RadarWorld, AnEnemyFadesSevenAndAHalfSecondsAfterHisLastShot) {
  Build();
  Put("CT", {10, 0, 10});                    // a team mate
  auto& marker = Put("Teror", {-20, 0, 5});  // an enemy's firing marker, just raised by a shot
  marker.AddComponent<TagFire>();
  app.Step(0.02f);
  EXPECT_EQ(Blips(), 2);
  for (int i = 0; i < 360; ++i) app.Step(0.02f);  // 7.2 s more
  EXPECT_EQ(Blips(), 2);
  for (int i = 0; i < 20; ++i) app.Step(0.02f);
  EXPECT_EQ(Blips(), 1);  // the mate stays
  EXPECT_TRUE(marker.CompareTag("Null"));
}

// The player template carries the radar: the own living player's copy draws it at the top left,
// with a blip for the team mate beside him; the team mate's copy on this client draws none.
TEST(RadarOnThePlayer, TheOwnLivingPlayerDrawsItAndARemoteCopyDoesNot) {
  playertest::PlayerWorld w;
  auto& a = w.JoinFixture("Ace", {wire::mode::TDM, 600});
  auto& b = w.JoinFixture("Bob", {wire::mode::TDM, 600});
  w.ChooseTeam(a, 1);
  w.ChooseTeam(b, 1);
  auto gui = [&] {
    engine::App::Scope s(*a.app);
    return engine::gui::GuiRecorder::Install(*a.app);
  }();
  PlayerNetwork* mine = w.Spawn(a, {-30, 0, -30});
  w.Spawn(b, {-25, 0, -30});
  w.Run(0.5f);
  ASSERT_NE(mine->rs, nullptr);
  EXPECT_TRUE(mine->rs->enabled());
  PlayerNetwork* mate = w.CopyOf(a, b);
  ASSERT_NE(mate, nullptr);
  ASSERT_NE(mate->rs, nullptr);
  EXPECT_FALSE(mate->rs->enabled());

  const engine::Rect square(12.5f, 0, 175, 175);
  int backgrounds = 0, blips = 0;
  for (const auto* t : gui->All(DrawKind::Texture)) {
    backgrounds += t->rect == square ? 1 : 0;
    // Bob 5 m to the east: 2 pixels a metre right of the centre, on a view facing north.
    if (t->rect.width == 10 && std::abs(t->rect.center().x - (square.center().x + 10)) < 1.5f &&
        std::abs(t->rect.center().y - square.center().y) < 1.5f)
      ++blips;
  }
  EXPECT_EQ(backgrounds, 1) << "the radar, and not the dead player's picture as well";
  EXPECT_EQ(blips, 1);
}

}  // namespace
