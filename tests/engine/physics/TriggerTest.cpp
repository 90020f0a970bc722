// Trigger volumes: enter and exit on both sides, in order, in the fixed step; exits of colliders
// that leave the world while inside.
#include "PhysicsFixture.hpp"

namespace physics_test {
namespace {

using F = FixtureMap;

class TriggerTest : public PhysicsTest {
 protected:
  GameObject& Volume(const char* name) { return *app.Find(name); }
};

TEST_F(TriggerTest, WalkThroughLadderWaterAndBothSitesInOrder) {
  Walker& w = WalkingPlayer("Player", {F::kVolumeLaneX, 0.01f, 0}, {0, 0, 1});
  EventLog& own = Log(w.gameObject());
  EventLog& ladder = Log(Volume("Ladder"));
  for (const char* v : {"Sea", "SiteA", "SiteB"}) Log(Volume(v));
  Run(5.5f);  // z 0 ... 33
  // Each event reaches the older collider's object first (the map is older than the player).
  const std::vector<std::string> expected = {
      "Ladder: enter Player", "Player: enter Ladder", "Ladder: exit Player", "Player: exit Ladder",
      "Sea: enter Player",    "Player: enter Sea",    "Sea: exit Player",    "Player: exit Sea",
      "SiteA: enter Player",  "Player: enter SiteA",  "SiteA: exit Player",  "Player: exit SiteA",
      "SiteB: enter Player",  "Player: enter SiteB",  "SiteB: exit Player",  "Player: exit SiteB",
  };
  EXPECT_EQ(lines, expected);
  EXPECT_TRUE(own.allInFixedStep);
  EXPECT_GT(own.stays, 50);
  EXPECT_GT(ladder.stays, 5);
}

TEST_F(TriggerTest, DisabledOrDestroyedWhileInsideGivesItsExit) {
  Player("Swimmer", {F::kVolumeLaneX, 0.01f, 12});
  Player("Planter", {F::kVolumeLaneX, 0.01f, 18.5f});
  Log(*app.Find("Swimmer"));
  Log(Volume("SiteA"));
  app.Step(0.02f);
  EXPECT_EQ(lines, (std::vector<std::string>{"Swimmer: enter Sea", "SiteA: enter Planter"}));
  lines.clear();

  // The volume switched off: the exit comes at once, the enter again at the next fixed step.
  auto* sea = Volume("Sea").GetComponent<BoxCollider>();
  sea->SetEnabled(false);
  EXPECT_EQ(lines, (std::vector<std::string>{"Swimmer: exit Sea"}));
  sea->SetEnabled(true);
  app.Step(0.02f);
  EXPECT_EQ(lines, (std::vector<std::string>{"Swimmer: exit Sea", "Swimmer: enter Sea"}));
  lines.clear();

  // The player destroyed inside a site: the site hears the exit.
  Destroy(app.Find("Planter"));
  app.Step(0.02f);
  EXPECT_EQ(lines, (std::vector<std::string>{"SiteA: exit Planter"}));
  lines.clear();

  // The player's object deactivated: the exit reaches its components still live at that moment
  // (the log comes after the controller), and nothing is left behind to exit later.
  GameObject* swimmer = app.Find("Swimmer");
  swimmer->SetActive(false);
  EXPECT_EQ(lines, (std::vector<std::string>{"Swimmer: exit Sea"}));
  lines.clear();
  app.Step(0.02f);
  DestroyImmediate(&Volume("Sea"));
  app.Step(0.02f);
  EXPECT_TRUE(lines.empty());
}

TEST_F(TriggerTest, RigidBodyFallingIntoWaterEntersIt) {
  GameObject& box = app.CreateObject("Crate");
  box.transform().SetPosition({F::kVolumeLaneX, 5, 12});
  box.AddComponent<BoxCollider>(Vector3(0.4f, 0.4f, 0.4f));
  box.AddComponent<Rigidbody>();
  Log(box);
  Run(2);
  EXPECT_EQ(lines, (std::vector<std::string>{"Crate: enter Sea", "Crate: hit Floor"}));
}

TEST_F(TriggerTest, IgnoredLayersRaiseNoTriggerEvents) {
  Volume("Sea").SetLayer(11);
  Player("Ghost", {F::kVolumeLaneX, 0.01f, 12}, 9);
  Log(*app.Find("Ghost"));
  Physics::IgnoreLayerCollision(9, 11);
  app.Step(0.02f);
  EXPECT_TRUE(lines.empty());
  Physics::IgnoreLayerCollision(9, 11, false);
  app.Step(0.02f);
  EXPECT_EQ(lines, (std::vector<std::string>{"Ghost: enter Sea"}));
}

}  // namespace
}  // namespace physics_test
