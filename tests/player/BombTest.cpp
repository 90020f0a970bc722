// The planted bomb in a "NORMAL" room: the master's fuse decides the explosion whatever the other
// copies show, the blast spheres, a defuse that comes after the explosion, a defuse in time, and the
// box a carrier drops when a fall kills him.
#include "content/ThrowableTemplates.hpp"
#include "player/C4.hpp"
#include "support/PlayerWorld.hpp"

namespace {

using engine::Vector3;
using matchtest::Client;
using playertest::PlayerWorld;

struct BombRoom {
  PlayerWorld w;
  Client *a, *b;  // a is the room master, in team A; b is in team B
  BombRoom() {
    a = &w.JoinFixture("Ace", {wire::mode::NORMAL, 600});
    b = &w.JoinFixture("Bob", {wire::mode::NORMAL, 600});
    w.ChooseTeam(*a, 1);
    w.ChooseTeam(*b, 2);
    w.Spawn(*a, {-30, 0, -30});
    w.Spawn(*b, {-20, 0, -30});
    w.Run(0.5f);
  }
  // Every client makes its own copy of the planted bomb, as the plant shot does.
  void Plant(Vector3 at) {
    for (Client* c : {a, b}) {
      engine::App::Scope s(*c->app);
      c->app->templates.Instantiate(content::kBombTemplate, at, engine::Quaternion::identity());
    }
    w.Step();
  }
  C4* Bomb(Client& c) {
    engine::App::Scope s(*c.app);
    auto* o = engine::GameObject::Find(wire::object::C4n);
    return o ? o->GetComponent<C4>() : nullptr;
  }
};

TEST(Bomb, ExplodesFortyFiveSecondsAfterCreationOnTheMastersClockHurtingByDistance) {
  BombRoom r;
  // Ace 10 units from the bomb, Bob 20 units.
  r.Plant({-40, 0, -30});
  ASSERT_NE(r.Bomb(*r.b), nullptr);
  EXPECT_TRUE(r.b->gs().C4on);
  EXPECT_EQ(r.b->gs().C4Who, "");
  r.Bomb(*r.b)->bombTime = 0.5f;  // Bob's copy is behind: only the master's fuse decides
  r.w.Run(44.8f);
  EXPECT_TRUE(r.a->gs().C4on);
  EXPECT_TRUE(r.b->gs().C4on);
  r.w.Run(0.4f);
  for (Client* c : {r.a, r.b}) {
    EXPECT_FALSE(c->gs().C4on) << c->name;
    EXPECT_EQ(c->gs().WinTeam, c->gs().teamBName) << c->name;
  }
  r.w.Run(0.3f);
  EXPECT_LE(r.w.HP(*r.b, *r.a), 0);         // 10 units: inside both spheres, the 101 kills
  EXPECT_EQ(r.w.HP(*r.a, *r.b), 100 - 33);  // 20 units: the outer sphere only
  r.w.Run(2.5f);
  EXPECT_EQ(r.Bomb(*r.a), nullptr);  // removed 2 s after the explosion
}

TEST(Bomb, ADefuseAnnouncedAfterTheExplosionChangesNothing) {
  BombRoom r;
  r.Plant({0, 0, 30});
  r.w.Run(45.3f);
  ASSERT_EQ(r.a->gs().WinTeam, r.a->gs().teamBName);
  {
    engine::App::Scope s(*r.a->app);
    r.w.CopyOf(*r.a, *r.a)->DiffuseC4();  // "DiffuseC4Now" to all
  }
  r.w.Run(0.5f);
  for (Client* c : {r.a, r.b}) {
    EXPECT_EQ(c->gs().WinTeam, c->gs().teamBName) << c->name;
    EXPECT_FALSE(c->gs().Diffuse) << c->name;  // no "Difuse2" ran
  }
}

TEST(Bomb, ADefuseInTimeGivesTheRoundToTeamA) {
  BombRoom r;
  r.Plant({0, 0, 30});
  r.w.Run(20);
  {
    engine::App::Scope s(*r.a->app);
    r.w.CopyOf(*r.a, *r.a)->DiffuseC4();
  }
  r.w.Run(0.2f);
  for (Client* c : {r.a, r.b}) {
    EXPECT_EQ(c->gs().WinTeam, c->gs().teamAName) << c->name;
    EXPECT_FALSE(c->gs().C4on) << c->name;
    EXPECT_TRUE(c->gs().Diffuse) << c->name;
  }
  r.w.Run(0.5f);
  EXPECT_EQ(r.Bomb(*r.b), nullptr);  // gone 0.25 s after the defuse
  EXPECT_EQ(r.w.HP(*r.a, *r.b), 100);
}

// A second bomb made while the first is still there (a plant landing as the last one goes) blinks its
// own lamp, so the first one's going takes nothing the second still uses.
TEST(Bomb, EachBombBlinksItsOwnLampWhateverOtherBombStandsOrGoes) {
  BombRoom r;
  r.Plant({0, 0, 30});
  r.Plant({0, 0, 33});
  engine::App& app = *r.a->app;
  C4* kept = nullptr;
  {
    engine::App::Scope s(app);
    const std::vector<C4*> bombs = app.FindObjectsOfType<C4>();
    ASSERT_EQ(bombs.size(), 2u);
    for (C4* bomb : bombs) {
      ASSERT_NE(bomb->fadeLight, nullptr);
      EXPECT_EQ(bomb->fadeLight->transform().parent(), &bomb->transform());
    }
    engine::Destroy(&bombs[0]->gameObject());
    kept = bombs[1];
  }
  r.w.Run(3);  // several blinks of the kept bomb
  engine::App::Scope s(app);
  EXPECT_EQ(app.FindObjectsOfType<C4>(), std::vector<C4*>{kept});
}

TEST(Bomb, ACarrierKilledByAFallDropsTheBox) {
  BombRoom r;
  PlayerNetwork* bob = r.w.CopyOf(*r.b, *r.b);
  // Bob, the only team B player, is the carrier the master drew.
  ASSERT_TRUE(r.w.StepUntil([&] { return !r.a->gs().C4Who.empty(); }));
  ASSERT_EQ(r.b->gs().C4Who, bob->MeName);
  {
    engine::App::Scope s(*r.b->app);
    bob->ApplyDamage({-150, -35, -1});  // a fall far beyond his health
  }
  r.w.Run(0.5f);
  EXPECT_LE(r.w.HP(*r.a, *r.b), 0);
  engine::App::Scope s(*r.a->app);
  EXPECT_NE(engine::GameObject::Find(wire::object::C4Box), nullptr);  // the others see the box
}

// Every client that sees the carrier die sends the drop, so each client hears it from each of the
// others, often several calls in one frame: each call replaces the box, and one box stays.
TEST(Bomb, EveryClientKeepsOneDroppedBoxHoweverManyDropCallsArrive) {
  PlayerWorld w;
  std::vector<Client*> all;
  for (const char* name : {"Ace", "Bob", "Cid", "Dan"}) all.push_back(&w.JoinFixture(name, {wire::mode::NORMAL, 600}));
  for (size_t i = 0; i < all.size(); ++i) w.ChooseTeam(*all[i], i % 2 == 0 ? 1 : 2);
  for (size_t i = 0; i < all.size(); ++i) w.Spawn(*all[i], {-30 + 4.0f * static_cast<float>(i), 0, -30});
  w.Run(0.5f);
  ASSERT_TRUE(w.StepUntil([&] { return !all[0]->gs().C4Who.empty(); }));
  Client* carrier = nullptr;
  for (Client* c : all)
    if (w.CopyOf(*c, *c)->MeName == all[0]->gs().C4Who) carrier = c;
  ASSERT_NE(carrier, nullptr);
  {
    engine::App::Scope s(*carrier->app);
    w.CopyOf(*carrier, *carrier)->ApplyDamage({-150, -35, -1});  // a fall far beyond his health
  }
  w.Run(0.5f);
  for (Client* c : all) {
    engine::App::Scope s(*c->app);
    int boxes = 0;
    for (engine::GameObject* o : engine::GameObject::FindGameObjectsWithTag("C4Box"))
      boxes += o->name() == wire::object::C4Box ? 1 : 0;
    EXPECT_EQ(boxes, 1) << c->rooms->nickname();
  }
}

}  // namespace
