// The kill score and the leaderboard: kills counted into "#score_" from the room's player table,
// rank icons by place, and the lists against the real backend.
#include "account/Bridge.hpp"
#include "account/LadderUser.hpp"
#include "account/QVPlayer.hpp"
#include "content/MapScenes.hpp"
#include "engine/GameObject.hpp"
#include "engine/Transform.hpp"
#include "engine/ui/Image.hpp"
#include "support/LoopbackRoom.hpp"
#include "support/MenuWorld.hpp"

namespace {

using namespace menutest;
using Quorvel::QVLeaderboard;
using Quorvel::QVPlayer;

// Every map scene carries the counter, so a match's kills reach the score without any test or
// harness writing it.
TEST(KillScore, AMapSceneCountsTheLocalPlayersKills) {
  roomtest::LoopbackRoom room;
  auto& me = room.Join("me", [](engine::App& app) {
    content::RegisterMaps(app, content::LoadMaps(app, VANTRELL_TEST_SOURCE_DIR "/assets/maps"), 2);
    app.scenes.LoadScene(2);
  });
  room.Run(0.2f);
  {
    engine::App::Scope scope(*me.app);
    ASSERT_NE(me.app->FindObjectOfType<QVPlayer>(), nullptr);
    me.rooms->SetLocalPlayerProperties({{"Kills", platform::ToValue(2)}});
  }
  room.Run(0.2f);
  EXPECT_EQ(me.app->prefs.GetInt(QVPlayer::scoreKey), 2);
}

TEST(KillScore, KillsZeroOneThreeRaiseTheScoreByOneThenTwo) {
  roomtest::LoopbackRoom room;
  auto setUp = [](engine::App& app) { app.CreateObject("QVPlayer").AddComponent<QVPlayer>(); };
  auto& me = room.Join("me", setUp);
  auto& other = room.Join("other", setUp);
  me.app->prefs.SetInt(QVPlayer::scoreKey, 4);  // not yet posted from before
  auto kills = [&](roomtest::LoopbackRoom::Member& m, int n) {
    engine::App::Scope scope(*m.app);
    m.rooms->SetLocalPlayerProperties({{"Kills", platform::ToValue(n)}});
    room.Run(0.2f);
  };
  kills(me, 0);
  EXPECT_EQ(me.app->prefs.GetInt(QVPlayer::scoreKey), 4);
  kills(me, 1);
  EXPECT_EQ(me.app->prefs.GetInt(QVPlayer::scoreKey), 5);
  kills(me, 3);
  EXPECT_EQ(me.app->prefs.GetInt(QVPlayer::scoreKey), 7);
  EXPECT_EQ(me.app->prefs.GetInt(QVPlayer::tempKey), 3);
  // Another player's kills and a change without "Kills" count nothing here.
  kills(other, 9);
  {
    engine::App::Scope scope(*me.app);
    me.rooms->SetLocalPlayerProperties({{"Deaths", platform::ToValue(2)}});
    room.Run(0.2f);
  }
  EXPECT_EQ(me.app->prefs.GetInt(QVPlayer::scoreKey), 7);
  EXPECT_EQ(other.app->prefs.GetInt(QVPlayer::scoreKey), 9);  // its own client counted them
  // A new match in the same room starts from a lower count: its kills add, nothing is taken back.
  kills(me, 1);
  EXPECT_EQ(me.app->prefs.GetInt(QVPlayer::scoreKey), 8);
  EXPECT_EQ(me.app->prefs.GetInt(QVPlayer::tempKey), 1);
}

TEST(LeaderboardRules, TheFirstThreePlacesGetTheirIconsTheRestThePrivateOne) {
  engine::App app(testing_support::QuietConfig());
  engine::App::Scope scope(app);
  auto& board = app.CreateObject("Board").AddComponent<QVLeaderboard>();
  for (int i = 0; i < 3; ++i) board.rankIcons.push_back({std::make_shared<engine::Sprite>(), i});
  board.privateIcon = std::make_shared<engine::Sprite>();
  for (int p = 0; p < 3; ++p) EXPECT_EQ(board.GetIcon(p), board.rankIcons[p].sprite) << p;
  EXPECT_EQ(board.GetIcon(3), board.privateIcon);
  EXPECT_EQ(board.GetIcon(49), board.privateIcon);
}

class LeaderboardTest : public MenuBackendTest {
 protected:
  // A player whose menu start posts `score` kills.
  std::unique_ptr<Client> Player(uint64_t seed, int score) {
    MenuOptions o;
    o.client.seed = seed;
    auto c = MakeMenuClient(backend->port, o);
    c->app->prefs.SetInt(QVPlayer::scoreKey, score);
    c->app->prefs.SetInt(QVPlayer::tempKey, score);
    EXPECT_TRUE(StartToMenu(*c)) << c->Log();
    EXPECT_TRUE(gametest::StepUntil(*c, [&] { return !c->app->prefs.HasKey(QVPlayer::scoreKey); })) << c->Log();
    EXPECT_FALSE(c->app->prefs.HasKey(QVPlayer::tempKey));
    return c;
  }
  static std::vector<Quorvel::LadderUser*> Rows(engine::Transform* parent) {
    std::vector<Quorvel::LadderUser*> rows;
    for (engine::Transform* child : parent->children())
      if (auto* u = child->gameObject().GetComponent<Quorvel::LadderUser>(); u && !child->gameObject().destroyed())
        rows.push_back(u);
    return rows;
  }
};

TEST_F(LeaderboardTest, TheTopListShowsThePostedScoresInOrderWithRankIconsAndTheOwnEntry) {
  auto first = Player(41, 12);
  auto second = Player(42, 30);
  auto me = Player(43, 5);
  QVLeaderboard* board = Find<QVLeaderboard>(*me);
  ASSERT_NE(board, nullptr);
  for (int round = 0; round < 2; ++round) {  // asked again: the earlier rows go, the heading stays
    {
      engine::App::Scope scope(*me->app);
      board->ListTop();
    }
    ASSERT_TRUE(gametest::StepUntil(*me, [&] { return board->localTop->gameObject().activeSelf(); })) << me->Log();
    ASSERT_TRUE(gametest::StepUntil(*me, [&] { return Rows(board->topParent).size() == 3; }));
  }
  const auto rows = Rows(board->topParent);
  ASSERT_EQ(rows.size(), 3u);
  const std::string scores[] = {"30", "12", "5"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Text(rows[i]->labelScore), scores[i]) << i;
    EXPECT_EQ(Text(rows[i]->labelRank), std::to_string(i + 1)) << i;
    EXPECT_EQ(rows[i]->imgRank->sprite, board->rankIcons[i].sprite) << i;
  }
  // The heading row stays first.
  EXPECT_EQ(board->topParent->children().front()->gameObject().name(), "Columns");
  EXPECT_EQ(Text(board->localTop->labelRank), "3");
  EXPECT_EQ(Text(board->localTop->labelScore), "5");
  EXPECT_EQ(Text(board->localTop->labelName), me->app->prefs.GetString("PlayerName"));
  // The monthly list took the same posts.
  {
    engine::App::Scope scope(*me->app);
    board->ListMonth();
  }
  ASSERT_TRUE(gametest::StepUntil(*me, [&] { return Rows(board->monthlyParent).size() == 3; }));
  EXPECT_EQ(Text(Rows(board->monthlyParent)[0]->labelScore), "30");
}

}  // namespace
