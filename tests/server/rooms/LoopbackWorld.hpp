/*
 * Runs a room service inside the test process, on a clock that advances in steps instead of
 * following real time. Each step moves `t`, ticks the hub and then pumps the clients that are not
 * frozen. The helpers build on one another: InRoom calls Connected, which calls Add, and both wait
 * through RunUntil, which loops on Step. Hub log lines gather in logLines, which LogHas searches.
 */
#pragma once
// A loopback room service with raw clients, stepped in small virtual-time steps; the test
// helpers wait on conditions with a bounded virtual deadline.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "RawClient.hpp"
#include "server/rooms/LoopbackHub.hpp"

namespace rooms_test {

namespace sr = server::rooms;

inline sr::ServerConfig TestConfig() {
  sr::ServerConfig c;
  c.appIds = {"vantrell", "other"};
  c.region = "eu";
  return c;
}

class LoopbackWorld {
 public:
  // The log callback captures `this`, so the world must stay where it was built.
  explicit LoopbackWorld(sr::ServerConfig config = TestConfig())
      : hub(config, 7, sr::ServerLog(sr::LogLevel::Debug, [this](sr::LogLevel, const std::string& line) {
              logLines.push_back(line);
            })) {}

  RawClient& Add(sr::LoopbackLinkOptions options = {}) {
    // Holding clients by pointer keeps returned references valid when the vector grows.
    clients.push_back(std::make_unique<RawClient>(hub.CreateLink(options)));
    return *clients.back();
  }

  void Step(double dt = 0.01) {
    t += dt;
    hub.Tick(t);
    for (auto& c : clients)
      if (!frozen(c.get())) c->Pump();
  }

  bool RunUntil(const std::function<bool()>& done, double maxSeconds = 30) {
    double deadline = t + maxSeconds;
    // The condition is tested before the deadline, so success on the last step still counts.
    while (!done()) {
      if (t >= deadline) return false;
      Step();
    }
    return true;
  }
  void Run(double seconds) {
    double end = t + seconds;
    while (t < end) Step();
  }

  // A client whose Connect the server accepted.
  RawClient& Connected(const std::string& nickname, const std::string& version = "v1",
                       const std::string& appId = "vantrell", sr::LoopbackLinkOptions options = {}) {
    RawClient& c = Add(options);
    c.Open();
    RunUntil([&] { return c.linkUp; });
    c.Send(pr::Connect{pr::kProtocolVersion, appId, version, nickname});
    RunUntil([&] { return c.Count<pr::Connected>() > 0 || c.linkDown; });
    return c;
  }

  // A client in the named room (created with `options` if it did not exist).
  RawClient& InRoom(const std::string& nickname, const std::string& room, pr::RoomOptions options = {},
                    const std::string& version = "v1") {
    RawClient& c = Connected(nickname, version);
    c.Send(pr::JoinOrCreate{room, options, true});
    // A refused join ends the wait too, so callers must check which answer came.
    RunUntil([&] { return c.Count<pr::Joined>() > 0 || c.Count<pr::JoinFailed>() > 0; });
    return c;
  }

  bool LogHas(const std::string& part) const {
    for (const auto& l : logLines)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }

  std::function<bool(RawClient*)> frozen = [](RawClient*) { return false; };
  // Declared before hub so that it exists before the first log line and outlives the hub.
  std::vector<std::string> logLines;
  sr::LoopbackHub hub;
  std::vector<std::unique_ptr<RawClient>> clients;
  double t = 0;
};

}  // namespace rooms_test
