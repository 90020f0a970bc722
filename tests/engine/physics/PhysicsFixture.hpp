#pragma once
// A fresh App whose active scene holds the fixture map, plus the pieces the physics tests share:
// players (character controllers tagged "Player") and a walker that moves one every frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/FixtureMap.hpp"
#include "engine/App.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/CapsuleCollider.hpp"
#include "engine/physics/CharacterController.hpp"
#include "engine/physics/Collision.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/physics/SphereCollider.hpp"
#include "support/QuietConfig.hpp"

namespace physics_test {

using namespace engine;
using content::FixtureMap;

inline AppConfig TestConfig() { return testing_support::QuietConfig(1, "physics"); }

// Moves its controller as the movement code does: input times speed, a small push down while
// grounded, gravity while airborne.
class Walker : public Component {
 public:
  Vector3 input;  // x strafe, z forward, world axes
  float speed = 6;
  float gravity = 20;
  float verticalSpeed = 0;
  CollisionFlags seen = CollisionFlags::None;
  int groundedFrames = 0;

  void Update() override {
    auto* cc = GetComponent<CharacterController>();
    float dt = app().time.deltaTime;
    if (cc->isGrounded()) verticalSpeed = -0.75f;
    verticalSpeed -= gravity * dt;
    Vector3 v = input * speed;
    v.y = verticalSpeed;
    CollisionFlags f = cc->Move(v * dt);
    seen |= f;
    if (cc->isGrounded()) ++groundedFrames;
  }
};

// Writes every trigger and collision event it receives as "<kind> <other object's name>".
class EventLog : public Component {
 public:
  std::vector<std::string>* lines = nullptr;
  bool logStay = false;
  int stays = 0;
  bool allInFixedStep = true;

  void OnTriggerEnter(Collider& other) override { Add("enter " + other.gameObject().name()); }
  void OnTriggerExit(Collider& other) override { Add("exit " + other.gameObject().name()); }
  void OnTriggerStay(Collider& other) override {
    ++stays;
    if (logStay) Add("stay " + other.gameObject().name());
  }
  void OnCollisionEnter(const Collision& c) override { Add("hit " + c.gameObject->name()); }
  void OnCollisionExit(const Collision& c) override { Add("left " + c.gameObject->name()); }

 private:
  void Add(std::string line) {
    if (!app().time.inFixedTimeStep) allInFixedStep = false;
    if (lines) lines->push_back(gameObject().name() + ": " + std::move(line));
  }
};

class PhysicsTest : public ::testing::Test {
 protected:
  // Before the App, so that events delivered while it tears down still have somewhere to go.
  std::vector<std::string> lines;
  App app{TestConfig()};
  PhysicsWorld* world = nullptr;

  void SetUp() override {
    app.MakeCurrent();
    FixtureMap::Build(app.scenes.activeScene());
    world = &app.scenes.activeScene().Extension<PhysicsWorld>();
  }

  GameObject& Player(const std::string& name, Vector3 feet, int layer = 0) {
    GameObject& o = app.CreateObject(name);
    o.SetTag("Player");
    o.SetLayer(layer);
    o.transform().SetPosition(feet);
    o.AddComponent<CharacterController>();
    return o;
  }

  Walker& WalkingPlayer(const std::string& name, Vector3 feet, Vector3 input, int layer = 0) {
    GameObject& o = Player(name, feet, layer);
    Walker& w = o.AddComponent<Walker>();
    w.input = input;
    return w;
  }

  EventLog& Log(GameObject& o) {
    EventLog& l = o.AddComponent<EventLog>();
    l.lines = &lines;
    return l;
  }

  void Run(float seconds) { app.Run(seconds, 0.02f); }
};

}  // namespace physics_test
