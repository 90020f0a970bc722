// Who the room client's events reach: every live callback component of its App, in the order they
// were made; not disabled ones, nor those on inactive objects, nor one destroyed by an earlier
// callback of the same event; copies of a callback component are callbacks of their own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/App.hpp"
#include "platform/rooms/RoomCallbacks.hpp"
#include "platform/rooms/RoomClient.hpp"
#include "server/rooms/LoopbackHub.hpp"
#include "support/QuietConfig.hpp"

namespace {

struct Listener : engine::Component, platform::RoomCallbacks {
  std::vector<std::string>* heard = nullptr;
  engine::GameObject* destroyOnHearing = nullptr;
  void OnConnectedToServer() override {
    heard->push_back(gameObject().name());
    if (destroyOnHearing) engine::DestroyImmediate(destroyOnHearing);
  }
  Component* CopyTo(engine::GameObject& target) const override { return CopyAs(*this, target); }
};

TEST(RoomCallbacks, EventsReachTheLiveCallbacksInCreationOrder) {
  double now = 1000;
  server::rooms::LoopbackHub hub;
  hub.Tick(now);
  engine::App app(testing_support::QuietConfig());
  engine::App::Scope scope(app);
  std::vector<std::string> heard;
  auto listen = [&](const char* name) -> Listener& {
    auto& l = app.CreateObject(name).AddComponent<Listener>();
    l.heard = &heard;
    return l;
  };
  Listener& first = listen("first");
  listen("disabled").SetEnabled(false);
  listen("inactive").gameObject().SetActive(false);
  Listener& doomed = listen("doomed");
  first.destroyOnHearing = &doomed.gameObject();
  listen("last");
  listen("original").gameObject().Clone("copy", nullptr);
  const size_t registered = app.Global<platform::RoomCallbackRegistry>().size();
  EXPECT_EQ(registered, 7u);

  auto& client = app.AddService<platform::RoomClient>(app, hub.CreateLink());
  client.Connect("v1");
  for (int i = 0; i < 50 && heard.empty(); ++i) {
    now += 0.02;
    hub.Tick(now);
    app.Step(0.02f);
  }
  EXPECT_EQ(heard, (std::vector<std::string>{"first", "last", "original", "copy"}));
  EXPECT_EQ(app.Global<platform::RoomCallbackRegistry>().size(), registered - 1);  // the destroyed one left
}

}  // namespace
