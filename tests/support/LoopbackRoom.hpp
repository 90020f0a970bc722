#pragma once
// Several Apps in one room of the in-process room service, on one virtual clock: enough for what
// the room tells components (player properties, network instantiation) without a map.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/App.hpp"
#include "platform/rooms/RoomClient.hpp"
#include "server/rooms/LoopbackHub.hpp"
#include "support/QuietConfig.hpp"

namespace roomtest {

class LoopbackRoom {
 public:
  static constexpr float kDt = 0.02f;
  struct Member {
    std::unique_ptr<engine::App> app;
    platform::RoomClient* rooms = nullptr;
  };

  LoopbackRoom() { hub.Tick(now); }
  ~LoopbackRoom() { members.clear(); }

  double now = 100.0;
  server::rooms::LoopbackHub hub;
  std::vector<std::unique_ptr<Member>> members;  // stable addresses: tests keep references

  // An App in the room; `setUp` runs on it before it connects (templates, components).
  Member& Join(const std::string& name, const std::function<void(engine::App&)>& setUp = {}) {
    auto m = std::make_unique<Member>();
    m->app = std::make_unique<engine::App>(testing_support::QuietConfig(1 + members.size(), name));
    {
      engine::App::Scope scope(*m->app);
      if (setUp) setUp(*m->app);
      m->rooms = &m->app->AddService<platform::RoomClient>(*m->app, hub.CreateLink());
      m->rooms->SetNickname(name);
      m->rooms->Connect("quorvel_v1.0");
    }
    members.push_back(std::move(m));
    Member& ref = *members.back();
    EXPECT_TRUE(StepUntil([&] { return ref.rooms->isConnected(); })) << "connect " << name;
    {
      engine::App::Scope s(*ref.app);
      ref.rooms->JoinOrCreateRoom("Room", platform::RoomOptions{});
    }
    EXPECT_TRUE(StepUntil([&] { return ref.rooms->inRoom(); })) << "join " << name;
    return ref;
  }

  void Step() {
    now += kDt;
    hub.Tick(now);
    for (auto& m : members) {
      engine::App::Scope scope(*m->app);
      m->app->Step(kDt);
    }
  }
  bool StepUntil(const std::function<bool()>& done, float limit = 10) {
    for (float t = 0; t < limit; t += kDt) {
      if (done()) return true;
      Step();
    }
    return done();
  }
  void Run(float seconds) {
    for (float t = 0; t < seconds; t += kDt) Step();
  }
};

}  // namespace roomtest
