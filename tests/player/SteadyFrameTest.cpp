// A steady match frame allocates nothing, not even its transport's packets: one client with its own
// player and remote players who walk and stream at the room's rate, the HUD, chat and every match
// component live, over the loopback room on the fixture map. VANTRELL_TRACE_ALLOCATIONS=1 prints
// where each allocation came from.
#include <cmath>

#include "support/CountingNew.hpp"
#include "support/PlayerWorld.hpp"

namespace {

using engine::Vector3;
using playertest::PlayerWorld;

TEST(SteadyFrame, AMatchFrameWithStreamingRemotePlayersAllocatesNothing) {
  PlayerWorld w;
  auto& me = w.JoinFixture("Ace");
  auto& mate = w.JoinFixture("Bob");
  auto& enemy = w.JoinFixture("Cid");
  w.ChooseTeam(me, 1);
  w.ChooseTeam(mate, 1);
  w.ChooseTeam(enemy, 2);
  const Vector3 centres[] = {{-20, 0, 2}, {-14, 0, 2}, {-8, 0, 2}};
  PlayerNetwork* players[] = {w.Spawn(me, centres[0]), w.Spawn(mate, centres[1]), w.Spawn(enemy, centres[2])};
  for (PlayerNetwork* p : players) ASSERT_NE(p, nullptr);
  // A ping write every few seconds changes a player table, and table changes allocate their
  // entries: such frames are events, not steady frames, so the writes are stopped here.
  for (auto& c : w.clients) {
    engine::App::Scope scope(*c->app);
    c->rc()->CancelInvoke(RoomController::kPingInvoke);
  }
  w.Run(6);  // past the spawn shields and the movement hold; snapshot buffers full

  auto walk = [&](int i) {
    const float a = static_cast<float>(w.now) * 0.8f + static_cast<float>(i);
    players[i]->transform().SetPosition(centres[i] + Vector3(std::cos(a), 0, std::sin(a)) * 2.0f);
  };
  long long allocations = 0;
  int frames = 0;
  for (; frames < 150; ++frames) {
    w.now += PlayerWorld::kDt;
    w.hub.Tick(w.now);
    for (int i = 1; i < 3; ++i) {
      engine::App::Scope scope(*w[i].app);
      walk(i);
      w[i].app->Step(PlayerWorld::kDt);
    }
    engine::App::Scope scope(*me.app);
    const long long before = testing_support::gAllocations.load();
    {
      testing_support::TraceAllocations trace;
      me.app->Step(PlayerWorld::kDt);
    }
    allocations += testing_support::gAllocations.load() - before;
  }
  // Nothing: no text, draw command, record or decode buffer, and no packet either (the loopback
  // pipe reuses the buffers of delivered packets, as the ENet link does).
  EXPECT_EQ(allocations, 0) << "over " << frames << " frames";
  // The remote copies did follow their owners all along.
  PlayerNetwork* copy = w.CopyOf(me, enemy);
  ASSERT_NE(copy, nullptr);
  engine::App::Scope scope(*me.app);
  EXPECT_LT((copy->transform().position() - centres[2]).magnitude(), 2.5f);
  EXPECT_GT((copy->transform().position() - centres[2]).magnitude(), 1.5f);
}

}  // namespace
