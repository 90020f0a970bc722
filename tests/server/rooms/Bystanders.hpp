#pragma once
// Players who only play while a test attacks the server: rooms of them, each streaming one view at
// 20 Hz from its own address (127.0.0.x), and what reached the others: how many of the records
// and how late (the send time a record carries is the test's own clock). Tick() belongs in every
// wait of the test. Figures are loose on purpose: a stalled player shows as seconds.
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "UdpWorld.hpp"

namespace rooms_test {

class Bystanders {
 public:
  // `rooms` rooms of `perRoom` players on the world's server, all in and streaming on return.
  Bystanders(UdpWorld& w, int rooms = 2, int perRoom = 8) : w_(w) {
    for (int r = 0; r < rooms; ++r)
      for (int i = 0; i < perRoom; ++i) {
        RawClient& c = w.Add("127.0.0.2");
        c.Open();
        EXPECT_TRUE(w.RunUntil([&] { return c.linkUp; }));
        c.Send(pr::Connect{pr::kProtocolVersion, "vantrell", "v1", "Bystander"});
        c.Send(pr::JoinOrCreate{"Bystanders" + std::to_string(r), {}, true});
        EXPECT_TRUE(w.RunUntil([&] { return c.Count<pr::Joined>() == 1; }));
        const int32_t actor = c.Last<pr::Joined>()->localActor;
        c.Send(pr::Instantiate{actor * pr::kViewsPerOwner + 1, "Player", {}, {}, {}});
        players_.push_back({&c, actor * pr::kViewsPerOwner + 1, perRoom - 1});
      }
    // Streams go out once every player has the others' views.
    EXPECT_TRUE(w.RunUntil([&] {
      for (auto& p : players_)
        if (p.client->Count<pr::Instantiated>() + p.client->Last<pr::Joined>()->instantiations.size() <
            size_t(p.roommates))
          return false;
      return true;
    }));
    for (auto& p : players_) p.client->Clear();
    Reset();
  }

  static double Clock() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  }

  // Sends what is due and takes in what arrived.
  void Tick() {
    const double now = Clock();
    if (now >= nextSend_) {
      nextSend_ = std::max(nextSend_ + 0.05, now - 0.05);
      for (auto& p : players_) {
        p.client->Send(pr::StreamUpdate{p.view, ++p.sequence, now, {pr::Vector3{1, 2, 3}}}, pr::Channel::Unreliable);
        expected_ += size_t(p.roommates);
      }
    }
    for (auto& p : players_) {
      for (const auto& m : p.client->received)
        if (auto s = std::get_if<pr::StreamRelayed>(&m)) latencies_.push_back(now - s->sendTime);
      p.client->received.clear();
      if (p.client->linkDown) dropped_ = true;
    }
  }

  // Plays on for `seconds`, also pumping whatever else the test runs in `each`.
  void PlayFor(double seconds, const std::function<void()>& each = {}) {
    const double end = Clock() + seconds;
    w_.RunUntil(
        [&] {
          if (each) each();
          Tick();
          return Clock() >= end;
        },
        seconds + 30);
  }

  // A fresh measurement from here on (records already on their way may still arrive).
  void Reset() {
    latencies_.clear();
    expected_ = 0;
  }
  double Delivered() const { return expected_ ? double(latencies_.size()) / double(expected_) : 1.0; }
  double P99() const {
    if (latencies_.empty()) return 1e9;
    std::vector<double> l = latencies_;
    std::nth_element(l.begin(), l.begin() + long(l.size() * 99 / 100), l.end());
    return l[l.size() * 99 / 100];
  }
  bool AnyDropped() const { return dropped_; }
  std::string Text() const {
    return "bystanders: " + std::to_string(latencies_.size()) + " of " + std::to_string(expected_) + " records, p99 " +
           std::to_string(P99() * 1000) + " ms";
  }

 private:
  struct Player {
    RawClient* client;
    int32_t view;
    int roommates;
    uint32_t sequence = 0;
  };
  UdpWorld& w_;
  std::vector<Player> players_;
  std::vector<double> latencies_;
  size_t expected_ = 0;
  double nextSend_ = 0;
  bool dropped_ = false;
};

}  // namespace rooms_test
