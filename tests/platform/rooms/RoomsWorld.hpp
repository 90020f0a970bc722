#pragma once
// Several Apps, each with a RoomClient, against one room service: either the loopback hub on
// the virtual clock (every App stepped in turn with the hub ticked to the same time), or the
// real vantrell-rooms program over ENet on 127.0.0.1 (Apps stepped with the real time that
// passed), with one ENet host or with two (rooms spread over them, joiners sent on to their
// room's host). Waits are bounded and end as soon as their condition holds.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TestComponents.hpp"
#include "engine/App.hpp"
#include "platform/rooms/EnetClientLink.hpp"
#include "platform/rooms/RoomClient.hpp"
#include "server/rooms/LoopbackHub.hpp"
#include "support/QuietConfig.hpp"
#include "support/RoomsProcess.hpp"

namespace rooms_client_test {

enum class Transport { Loopback, Enet, EnetTwoHosts };

inline std::string TransportName(const testing::TestParamInfo<Transport>& info) {
  switch (info.param) {
    case Transport::Loopback:
      return "Loopback";
    case Transport::Enet:
      return "Enet";
    case Transport::EnetTwoHosts:
      return "EnetTwoHosts";
  }
  return "?";
}

// The server settings every scenario runs with; short peer timeout for the timeout scenario,
// room-list pages of two rooms, so that lobby lists of three rooms or more come in pages, and a
// team key with one owner's call for the rights scenario.
inline constexpr double kPeerTimeout = 2.0;

inline std::string ServerConfigJson() {
  return R"({"appIds": ["vantrell"], "region": "eu", "logLevel": "debug", "peerTimeoutSeconds": 2.0,
              "lobbyRefreshSeconds": 1.0, "lobbyChangeDelay": 0.1, "limits": {"maxListedRooms": 2},
              "teamKey": "Team", "rpcRules": {"FireRemoteRPC": "owner"}})";
}

inline server::rooms::ServerConfig LoopbackConfig() {
  server::rooms::ServerConfig c;
  c.appIds = {"vantrell"};
  c.region = "eu";
  c.peerTimeoutSeconds = kPeerTimeout;
  c.lobbyRefreshSeconds = 1.0;
  c.lobbyChangeDelay = 0.1;
  c.limits.maxListedRooms = 2;
  c.rights.teamKey = "Team";
  c.rights.rpcRules = {{"FireRemoteRPC", server::rooms::CallRule::Owner}};
  return c;
}

struct TestClient {
  std::unique_ptr<engine::App> app;
  platform::RoomClient* rooms = nullptr;
  Recorder* rec = nullptr;
  bool frozen = false;  // not stepped: its link is not serviced either

  platform::RoomClient& operator*() const { return *rooms; }
  platform::RoomClient* operator->() const { return rooms; }
  int actor() const { return rooms->localPlayer().actorNumber(); }
  std::vector<Soldier*> Soldiers() const { return app->FindObjectsOfType<Soldier>(); }
  Soldier* SoldierOf(int viewId) const {
    auto* v = rooms->FindView(viewId);
    return v ? v->GetComponent<Soldier>() : nullptr;
  }
};

class RoomsWorld {
 public:
  static constexpr float kFrame = 1.0f / 60.0f;

  explicit RoomsWorld(Transport transport) : transport_(transport) {
    if (transport_ == Transport::Loopback) {
      hub_ = std::make_unique<server::rooms::LoopbackHub>(
          LoopbackConfig(), 11,
          server::rooms::ServerLog(server::rooms::LogLevel::Debug,
                                   [this](auto, const std::string& l) { serverLog_.push_back(l); }));
    } else {
      configPath_ = "/tmp/vantrell-rooms-client-test-" + std::to_string(getpid()) + ".json";
      std::ofstream(configPath_) << ServerConfigJson();
      std::vector<std::string> args{"--listen", "127.0.0.1:0", "--config", configPath_};
      if (transport_ == Transport::EnetTwoHosts) args.insert(args.end(), {"--hosts", "2"});
      process_ = std::make_unique<rooms_test::RoomsProcess>(args);
      lastReal_ = std::chrono::steady_clock::now();
    }
  }
  ~RoomsWorld() {
    clients_.clear();
    if (process_) process_->Stop();
    if (!configPath_.empty()) std::remove(configPath_.c_str());
  }

  bool ready() const { return transport_ == Transport::Loopback || (process_ && process_->port != 0); }
  Transport transport() const { return transport_; }
  server::rooms::LoopbackHub* hub() const { return hub_.get(); }

  TestClient& Add(const std::string& name, server::rooms::LoopbackLinkOptions options = {}) {
    auto c = std::make_unique<TestClient>();
    engine::AppConfig config = testing_support::QuietConfig(uint64_t(clients_.size() + 1), name);
    c->app = std::make_unique<engine::App>(config);
    std::unique_ptr<protocol::rooms::ClientLink> link;
    if (hub_)
      link = hub_->CreateLink(options);
    else
      link = std::make_unique<platform::EnetClientLink>("127.0.0.1", process_ ? process_->port : 1);
    c->rooms = &c->app->AddService<platform::RoomClient>(*c->app, std::move(link));
    {
      engine::App::Scope scope(*c->app);
      c->rec = &c->app->CreateObject("recorder").AddComponent<Recorder>();
      RegisterSoldier(*c->app);
    }
    c->rooms->SetNickname(name);
    clients_.push_back(std::move(c));
    return *clients_.back();
  }

  // One frame for every App that is not frozen.
  void Step() {
    float dt = kFrame;
    if (hub_) {
      now_ += kFrame;
      hub_->Tick(now_);
    } else {
      // Real time: pace the loop a little and step by what really passed.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      auto t = std::chrono::steady_clock::now();
      dt = std::chrono::duration<float>(t - lastReal_).count();
      lastReal_ = t;
      now_ += dt;
    }
    for (auto& c : clients_)
      if (!c->frozen) c->app->Step(dt);
  }

  // Steps until `done` holds or `seconds` (of the world's clock) have passed.
  bool StepUntil(const std::function<bool()>& done, double seconds = 20) {
    const double deadline = now_ + seconds;
    while (!done()) {
      if (now_ >= deadline) return false;
      Step();
    }
    return true;
  }
  void StepFor(double seconds) {
    const double end = now_ + seconds;
    while (now_ < end) Step();
  }
  double now() const { return now_; }

  TestClient& Connected(const std::string& name, const std::string& version = "v1",
                        server::rooms::LoopbackLinkOptions options = {}) {
    TestClient& c = Add(name, options);
    c->Connect(version);
    EXPECT_TRUE(StepUntil([&] { return c->isConnected(); })) << name << " did not connect";
    return c;
  }

  TestClient& InRoom(const std::string& name, const std::string& room, const platform::RoomOptions& options = {},
                     const std::string& version = "v1") {
    TestClient& c = Connected(name, version);
    c->JoinOrCreateRoom(room, options);
    EXPECT_TRUE(StepUntil([&] { return c->inRoom(); })) << name << " did not get into " << room;
    return c;
  }

  // Every App of the list sees `count` players in its room.
  bool AllSee(std::initializer_list<TestClient*> list, int count) {
    return StepUntil([&] {
      for (auto* c : list)
        if (!(*c)->inRoom() || int((*c)->players().size()) != count) return false;
      return true;
    });
  }

  bool ServerLogHas(const std::string& part) const {
    if (process_) return process_->Log().find(part) != std::string::npos;
    for (const auto& l : serverLog_)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }

 private:
  Transport transport_;
  std::unique_ptr<server::rooms::LoopbackHub> hub_;
  std::unique_ptr<rooms_test::RoomsProcess> process_;
  std::string configPath_;
  std::vector<std::string> serverLog_;
  std::vector<std::unique_ptr<TestClient>> clients_;
  double now_ = 0;
  std::chrono::steady_clock::time_point lastReal_;
};

}  // namespace rooms_client_test
