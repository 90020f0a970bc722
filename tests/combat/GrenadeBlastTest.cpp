// A grenade's blast in a room: the two rings' damage on the master and the friendly-fire rule by
// mode, the thrower included.
#include "combat/Grenade.hpp"
#include "content/ThrowableTemplates.hpp"
#include "support/PlayerWorld.hpp"

namespace {

using engine::Vector3;
using matchtest::Client;
using playertest::PlayerWorld;

struct GrenadeRoom {
  PlayerWorld w;
  Client *a, *b, *c;  // a is the room master and the thrower
  // Each player at the given distance from the blast at (-25, 0, -30).
  GrenadeRoom(const char* mode, int teamA, int teamB, int teamC, float distA = 5, float distB = 10, float distC = 10) {
    a = &w.JoinFixture("Ace", {mode, 600});
    b = &w.JoinFixture("Bob", {mode, 600});
    c = &w.JoinFixture("Cid", {mode, 600});
    w.ChooseTeam(*a, teamA);
    w.ChooseTeam(*b, teamB);
    w.ChooseTeam(*c, teamC);
    w.Spawn(*a, {-25 - distA, 0, -30});
    w.Spawn(*b, {-25, 0, -30 + distB});
    w.Spawn(*c, {-25, 0, -30 - distC});
    w.Run(0.5f);
  }
  // Ace's grenade lands at (-25, 0, -30) on every client, each flying its own copy.
  void Blast(int throwerTeam) {
    for (Client* cl : {a, b, c}) {
      engine::App::Scope s(*cl->app);
      auto* o = cl->app->templates.Instantiate(content::kGrenadeTemplate, {-25, 0.1f, -30}, {});
      o->SetName("Grenade" + std::to_string(throwerTeam) + "(Clone)");
      auto* g = o->GetComponent<Grenade>();
      g->kilrID = w.Actor(*a);
      g->timeLeft = 0.1f;
    }
    w.Run(0.6f);
  }
};

TEST(GrenadeBlast, FiveUnitsKillsFromFullHealthTenUnitsTakes33) {
  // The thrower alone in team 2 and out of range: Bob at 5 units, Cid at 10.
  GrenadeRoom r(wire::mode::TDM, 2, 1, 1, 40, 5, 10);
  r.Blast(2);
  EXPECT_LE(r.w.HP(*r.a, *r.b), 0);
  EXPECT_EQ(r.w.HP(*r.a, *r.c), 100 - 33);
  EXPECT_EQ(r.w.PlayerInt(*r.a, *r.a, wire::player::Kills), 1);  // credited to the thrower
}

TEST(GrenadeBlast, ATeamGrenadeNeverHurtsItsTeamInTdmButHurtsTheThrowerInFfa) {
  {
    GrenadeRoom r(wire::mode::TDM, 1, 1, 2);
    r.Blast(1);
    EXPECT_EQ(r.w.HP(*r.b, *r.a), 100);  // the thrower, 5 units away
    EXPECT_EQ(r.w.HP(*r.a, *r.b), 100);  // his team mate
    EXPECT_EQ(r.w.HP(*r.a, *r.c), 100 - 33);
  }
  {
    GrenadeRoom r(wire::mode::FFA, 1, 1, 1);
    r.Blast(1);
    EXPECT_LE(r.w.HP(*r.b, *r.a), 0);  // his own grenade kills him
    EXPECT_EQ(r.w.HP(*r.a, *r.b), 100 - 33);
  }
}

}  // namespace
