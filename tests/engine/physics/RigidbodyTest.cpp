// Rigid bodies: throws, bounces, rest, contact events, stop, and the layer matrix.
#include "PhysicsFixture.hpp"

namespace physics_test {
namespace {

GameObject& Crate(App& app, const std::string& name, Vector3 at, int layer = 0, float size = 0.3f) {
  GameObject& o = app.CreateObject(name);
  o.SetLayer(layer);
  o.transform().SetPosition(at);
  o.AddComponent<BoxCollider>(Vector3(size, size, size)).SetBounciness(0.6f);
  o.AddComponent<Rigidbody>();
  return o;
}

TEST_F(PhysicsTest, ThrownBodyBouncesOffTheFloorAndComesToRest) {
  GameObject& o = Crate(app, "Casing", {0, 2, -30});
  // Turned to face +x: an impulse in its own axes throws it along x.
  o.transform().SetRotation(Quaternion::Euler(0, 90, 0));
  Log(o);
  auto* rb = o.GetComponent<Rigidbody>();
  rb->AddRelativeForce({0, 3, 2}, ForceMode::Impulse);
  EXPECT_NEAR(rb->velocity().x, 2, 1e-3f);
  EXPECT_NEAR(rb->velocity().y, 3, 1e-3f);

  float minY = 10, peakAfterFirstHit = 0;
  bool hitOnce = false;
  for (int i = 0; i < 400; ++i) {
    app.Step(0.02f);
    float y = o.transform().position().y;
    if (!lines.empty()) hitOnce = true;
    if (hitOnce) peakAfterFirstHit = std::max(peakAfterFirstHit, y);
    minY = std::min(minY, y);
  }
  int hits = 0;
  for (auto& l : lines) hits += l == "Casing: hit Floor";
  EXPECT_GE(hits, 2) << "a bounce is a new contact";
  EXPECT_GT(peakAfterFirstHit, 0.3f);  // it left the floor again
  EXPECT_GT(o.transform().position().x, 1);
  EXPECT_NEAR(o.transform().position().y, 0.15f, 0.02f);
  EXPECT_LT(rb->velocity().magnitude(), 0.05f);
  EXPECT_GT(minY, 0.1f);  // never sank into the floor
}

TEST_F(PhysicsTest, StopHoldsTheBodyWhereItIs) {
  GameObject& o = Crate(app, "Grenade", {0, 3, -30});
  auto* rb = o.GetComponent<Rigidbody>();
  rb->SetVelocity({0, 0, 5});
  rb->AddRelativeTorque({0, 1, 0}, ForceMode::Impulse);
  Run(0.2f);
  EXPECT_GT(rb->angularVelocity().magnitude(), 1);
  rb->Stop();
  Vector3 at = o.transform().position();
  EXPECT_TRUE(rb->isKinematic());
  Run(0.5f);
  EXPECT_EQ(o.transform().position(), at);
  EXPECT_EQ(rb->velocity(), Vector3::zero());
}

// A shell casing is pushed and spun as it is created, possibly before its body is in the world:
// forces and torques of every kind still act on its first step.
TEST_F(PhysicsTest, ForcesAddedBeforeTheBodyIsLiveActOnItsFirstStep) {
  GameObject& o = Crate(app, "Shell", {0, 3, -30});
  o.SetActive(false);
  auto* rb = o.GetComponent<Rigidbody>();
  rb->SetUseGravity(false);
  rb->AddForce({0, 0, 50});                           // 1 unit per second after one 0.02 s step
  rb->AddForce({10, 0, 0}, ForceMode::Acceleration);  // 0.2
  rb->AddRelativeTorque({0, 0.01f, 0});
  rb->AddTorque({0.01f, 0, 0}, ForceMode::Impulse);
  o.SetActive(true);
  app.Step(0.02f);
  EXPECT_NEAR(rb->velocity().z, 1, 1e-3f);
  EXPECT_NEAR(rb->velocity().x, 0.2f, 1e-3f);
  // The 0.3 cube of 1 kg has a moment of inertia of 0.015 about each axis.
  EXPECT_NEAR(rb->angularVelocity().y, 0.01f * 0.02f / 0.015f * Mathf::Rad2Deg, 0.02f);
  EXPECT_NEAR(rb->angularVelocity().x, 0.01f / 0.015f * Mathf::Rad2Deg, 0.5f);
  // Applied once: the next step adds nothing.
  Vector3 v = rb->velocity();
  app.Step(0.02f);
  EXPECT_NEAR(rb->velocity().z, v.z, 1e-4f);
}

TEST_F(PhysicsTest, GravityCanBeSwitchedOff) {
  GameObject& o = Crate(app, "Floater", {0, 3, -30});
  auto* rb = o.GetComponent<Rigidbody>();
  rb->SetUseGravity(false);
  Run(0.5f);
  EXPECT_NEAR(o.transform().position().y, 3, 1e-4f);
  rb->SetUseGravity(true);
  Run(0.5f);
  EXPECT_LT(o.transform().position().y, 2);
}

// The pairs the game ignores: own player and layer 8, grenades and flashbangs with layer 11.
TEST_F(PhysicsTest, IgnoredLayerPairsDoNotCollide) {
  struct Case {
    int body, shelf;
    bool ignored;
  };
  const Case cases[] = {{10, 11, true}, {9, 11, true}, {2, 8, true}, {10, 8, false}};
  for (const Case& c : cases) Physics::IgnoreLayerCollision(c.body, c.shelf, c.ignored);
  float x = -10;
  std::vector<GameObject*> bodies;
  for (const Case& c : cases) {
    GameObject& shelf = app.CreateObject("Shelf");
    shelf.SetLayer(c.shelf);
    shelf.transform().SetPosition({x, 1, -40});
    shelf.AddComponent<BoxCollider>(Vector3(2, 0.2f, 2));
    bodies.push_back(&Crate(app, "Body", {x, 2, -40}, c.body));
    x += 5;
  }
  Run(2);
  for (size_t i = 0; i < bodies.size(); ++i) {
    float y = bodies[i]->transform().position().y;
    float expected = cases[i].ignored ? 0.15f : 1.25f;
    EXPECT_NEAR(y, expected, 0.02f) << "layers " << cases[i].body << "/" << cases[i].shelf;
  }
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(11, 10));
  EXPECT_FALSE(Physics::GetIgnoreLayerCollision(8, 10));

  // A character controller walks through a wall of a layer it ignores.
  GameObject& wall = app.CreateObject("GhostWall");
  wall.SetLayer(11);
  wall.transform().SetPosition({20, 2, -40});
  wall.AddComponent<BoxCollider>(Vector3(4, 4, 1));
  Walker& w = WalkingPlayer("Ghost", {20, 0.01f, -45}, {0, 0, 1}, 9);
  Run(2);
  EXPECT_GT(w.transform().position().z, -40 + 2);
}

TEST_F(PhysicsTest, TemplatesCopyTheirBodiesAndColliders) {
  GameObject& proto = Crate(app, "Proto", {0, 2, -30});
  proto.GetComponent<Rigidbody>()->SetMass(2);
  proto.SetActive(false);
  GameObject& copy = proto.Clone("Proto(Clone)", nullptr);
  copy.SetActive(true);
  auto* rb = copy.GetComponent<Rigidbody>();
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(rb->mass(), 2);
  ASSERT_NE(rb->collider(), nullptr);
  EXPECT_NEAR(copy.GetComponent<BoxCollider>()->bounciness(), 0.6f, 1e-6f);
  rb->AddForce({0, 4, 0}, ForceMode::Impulse);  // 2 units per second on 2 kg
  EXPECT_NEAR(rb->velocity().y, 2, 1e-3f);
  Run(2);
  EXPECT_NEAR(copy.transform().position().y, 0.15f, 0.02f);
  EXPECT_NEAR(proto.transform().position().y, 2, 1e-6f);  // the inactive original is not simulated
}

}  // namespace
}  // namespace physics_test

namespace physics_test {
namespace {

TEST_F(PhysicsTest, ColliderKeptAcrossASceneLoadMovesToTheSurvivorsWorld) {
  GameObject& keeper = app.CreateObject("Keeper");
  keeper.transform().SetPosition({0, 1, 50});
  auto& box = keeper.AddComponent<BoxCollider>(Vector3::one());
  DontDestroyOnLoad(&keeper);
  app.scenes.Register(2, "Map", [](Scene& s) { FixtureMap::Build(s); });
  app.scenes.LoadScene(2);
  app.Step(0.02f);
  app.Step(0.02f);
  PhysicsWorld* survivors = app.scenes.survivorScene().FindExtension<PhysicsWorld>();
  ASSERT_NE(survivors, nullptr);
  EXPECT_EQ(box.world(), survivors);
  RaycastHit hit;
  EXPECT_TRUE(survivors->Raycast({0, 1, 45}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.collider, &box);
  // The new map's world is the active one and holds its own pieces only.
  ASSERT_TRUE(Physics::Raycast({0, 1, 45}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.gameObject()->name(), "WallNorth");
}

TEST_F(PhysicsTest, ControllerKeptAcrossALoadMovesInTheSurvivorsWorld) {
  GameObject& keeper = Player("Keeper", {0, 0.01f, 50});
  auto* cc = keeper.GetComponent<CharacterController>();
  app.Step(0.02f);
  DontDestroyOnLoad(&keeper);
  // Its first move after the hand-over runs in the world it now belongs to.
  cc->Move({0, -0.1f, 0.5f});
  PhysicsWorld* survivors = app.scenes.survivorScene().FindExtension<PhysicsWorld>();
  ASSERT_NE(survivors, nullptr);
  EXPECT_EQ(cc->world(), survivors);
  EXPECT_NEAR(keeper.transform().position().z, 50.5f, 1e-4f);
  RaycastHit hit;
  ASSERT_TRUE(survivors->Raycast({0, 1, 45}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.collider, cc);
  EXPECT_NEAR(hit.distance, 5, 1e-3f);
}

}  // namespace
}  // namespace physics_test

namespace physics_test {
namespace {

// A grenade-sized ball thrown at the 0.2 m wall, up to far beyond any throw: swept continuously it
// bounces back and stays in front.
TEST_F(PhysicsTest, ContinuousBodiesDoNotPassThroughAThinWall) {
  for (float speed : {20.0f, 50.0f, 150.0f, 400.0f}) {
    GameObject& o = app.CreateObject("Grenade");
    o.transform().SetPosition({FixtureMap::kThinLaneX, 1.5f, FixtureMap::kThinWallZ - 2});
    o.AddComponent<SphereCollider>(0.08f).SetBounciness(0.4f);
    auto& rb = o.AddComponent<Rigidbody>();
    rb.SetMass(0.4f);
    rb.SetCollisionDetectionMode(CollisionDetectionMode::Continuous);
    rb.AddForce({0, 0, speed}, ForceMode::VelocityChange);
    for (int i = 0; i < 50; ++i) app.Step(0.02f);
    EXPECT_LT(o.transform().position().z, FixtureMap::kThinWallZ) << speed << " m/s";
    Destroy(&o);
    app.Step(0.02f);
  }
}

}  // namespace
}  // namespace physics_test
