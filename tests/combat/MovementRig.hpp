#pragma once
// The own player's movement rig on the fixture map: a body with the character controller, the
// movement controller and the yaw look, a first-person view node and a camera node with the pitch
// look under it. Input goes in through GameSettings, as the touch controls set it; the App runs on
// the virtual clock.
#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "combat/FPSController.hpp"
#include "combat/FPSMouseLook.hpp"
#include "content/FixtureMap.hpp"
#include "engine/App.hpp"
#include "engine/physics/CharacterController.hpp"
#include "match/GameSettings.hpp"
#include "player/PlayerNetwork.hpp"
#include "support/QuietConfig.hpp"

namespace combat_test {

using namespace engine;
using content::FixtureMap;
using F = FixtureMap;

constexpr float kFrame = 1.0f / 60;
constexpr float kEyeHeight = 1.7f;

struct Rig {
  GameObject* body = nullptr;
  FPSController* fps = nullptr;
  FPSMouseLook* yaw = nullptr;    // on the body
  FPSMouseLook* pitch = nullptr;  // on the camera node
  Transform* view = nullptr;      // first-person view node
  Transform* camera = nullptr;
  PlayerNetwork* pn = nullptr;
  CharacterController* cc = nullptr;
  std::vector<std::array<int, 3>> damage;  // what the hard landings reported

  Vector3 feet() const { return body->transform().position(); }
};

class MovementTest : public ::testing::Test {
 protected:
  App app{testing_support::QuietConfig(1, "combat")};
  GameSettings* gs = nullptr;

  void SetUp() override {
    app.MakeCurrent();
    FixtureMap::Build(app.scenes.activeScene());
    gs = &GameSettings::Get();
    gs->currentGameMode = "TDM";
  }

  // A player standing at `feet`, turned `yaw` degrees; `setUp` runs before its first frame, which
  // has run on return.
  Rig& Spawn(Vector3 feet, float yaw = 0, const std::function<void(Rig&)>& setUp = {}) {
    Rig& r = rigs_.emplace_back();
    app.BeginBuild();
    GameObject& body = app.CreateObject("Player");
    body.SetLayer(2);
    body.SetTag("Player");
    body.transform().SetPosition(feet);
    body.transform().SetRotation(Quaternion::Euler(0, yaw, 0));
    r.body = &body;
    r.cc = &body.AddComponent<CharacterController>();
    r.pn = &body.AddComponent<PlayerNetwork>();
    r.fps = &body.AddComponent<FPSController>();
    r.yaw = &body.AddComponent<FPSMouseLook>();
    r.yaw->axes = FPSMouseLook::RotationAxes::MouseX;
    GameObject& view = app.CreateObject("FirstPersonView");
    view.transform().SetParent(&body.transform(), false);
    view.transform().SetLocalPosition({0, kEyeHeight, 0});
    GameObject& camera = app.CreateObject("PlayerCamera");
    camera.transform().SetParent(&view.transform(), false);
    r.pitch = &camera.AddComponent<FPSMouseLook>();
    r.pitch->axes = FPSMouseLook::RotationAxes::MouseY;
    r.view = &view.transform();
    r.camera = &camera.transform();
    r.fps->firstPersonView = r.view;
    r.fps->playerCamera = r.camera;
    r.fps->pn = r.pn;
    r.fps->damageSink = [&r](const std::array<int, 3>& v) { r.damage.push_back(v); };
    if (setUp) setUp(r);
    app.EndBuild();
    app.Step(kFrame);
    return r;
  }

  void Run(float seconds) { app.Run(seconds, kFrame); }
  // Frames until `done` holds or `seconds` pass; true when it held.
  template <class Pred>
  bool RunUntil(float seconds, Pred done) {
    for (float t = 0; t < seconds; t += kFrame) {
      if (done()) return true;
      app.Step(kFrame);
    }
    return done();
  }

  std::vector<std::string> LogWith(const std::string& part) const {
    std::vector<std::string> out;
    for (const auto& line : app.log.lines())
      if (line.text.find(part) != std::string::npos) out.push_back(line.text);
    return out;
  }

 private:
  std::deque<Rig> rigs_;
};

}  // namespace combat_test
