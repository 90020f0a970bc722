// The client against a scripted server: packets of several messages are read in order, and numbers
// that are not finite never reach the game, whatever the server sends.
#include <gtest/gtest.h>

#include <deque>
#include <limits>

#include "TestComponents.hpp"
#include "engine/App.hpp"
#include "platform/rooms/RoomClient.hpp"
#include "protocol/rooms/Codec.hpp"
#include "support/QuietConfig.hpp"

namespace pr = protocol::rooms;
using rooms_client_test::Recorder;

namespace {

// Answers Connect and JoinOrCreate; everything else the test puts on the wire itself.
class ScriptedLink final : public pr::ClientLink {
 public:
  void Connect() override {
    state_ = pr::LinkState::Connected;
    events.push_back({pr::LinkEvent::Kind::Connected, pr::Channel::Reliable, {}, {}});
  }
  void Send(pr::Channel, std::span<const uint8_t> bytes) override {
    for (size_t offset = 0; offset < bytes.size();) {
      auto m = pr::DecodeClientMessageAt(bytes, offset);
      if (!m) return;
      if (std::holds_alternative<pr::Connect>(*m.message)) Deliver({pr::Connected{1.0, "eu"}});
      if (std::holds_alternative<pr::JoinOrCreate>(*m.message)) Deliver({joined});
    }
  }
  bool Poll(pr::LinkEvent& out) override {
    if (events.empty()) return false;
    out = std::move(events.front());
    events.pop_front();
    return true;
  }
  void Disconnect() override { state_ = pr::LinkState::Disconnected; }
  pr::LinkState State() const override { return state_; }

  // One packet holding these messages back to back.
  void Deliver(const std::vector<pr::ServerMessage>& messages) {
    pr::LinkEvent e{pr::LinkEvent::Kind::Received, pr::Channel::Reliable, {}, {}};
    for (const auto& m : messages) pr::EncodeAppend(m, e.bytes);
    events.push_back(std::move(e));
  }

  pr::Joined joined;
  std::deque<pr::LinkEvent> events;

 private:
  pr::LinkState state_ = pr::LinkState::Disconnected;
};

}  // namespace

TEST(RoomClientAgainstAScriptedServer, PacketsOfSeveralMessagesAndNumbersThatAreNotFinite) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  engine::App app(testing_support::QuietConfig());
  auto owned = std::make_unique<ScriptedLink>();
  ScriptedLink& link = *owned;
  link.joined.roomName = "R";
  link.joined.localActor = 1;
  link.joined.masterActor = 1;
  link.joined.properties = {{"Good", int32_t(1)}, {"Bad", nan}};
  link.joined.players = {pr::PlayerInfo{1, "me", {{"Hp", inf}, {"Team", int32_t(2)}}}};
  auto& rooms = app.AddService<platform::RoomClient>(app, std::move(owned));
  Recorder* rec = nullptr;
  {
    engine::App::Scope scope(app);
    rec = &app.CreateObject("recorder").AddComponent<Recorder>();
  }
  rooms.Connect("v1");
  for (int i = 0; i < 3 && !rooms.isConnected(); ++i) app.Step(0.02f);
  ASSERT_TRUE(rooms.isConnected());
  rooms.JoinOrCreateRoom("R", {});
  for (int i = 0; i < 3 && !rooms.inRoom(); ++i) app.Step(0.02f);
  ASSERT_TRUE(rooms.inRoom());
  EXPECT_TRUE(rooms.currentRoom()->customProperties().count("Good"));
  EXPECT_FALSE(rooms.currentRoom()->customProperties().count("Bad"));
  EXPECT_FALSE(rooms.localPlayer().Has("Hp"));
  EXPECT_EQ(rooms.localPlayer().Get<int32_t>("Team"), 2);

  // One packet: a change with an infinity (ignored whole), a finite one, and the lobby counts.
  link.Deliver({pr::PropertiesChanged{0, 1, {{"Good", int32_t(5)}, {"Speed", inf}}},
                pr::PropertiesChanged{0, 1, {{"Good", int32_t(7)}}}, pr::LobbyStats{42, 3}});
  app.Step(0.02f);
  EXPECT_EQ(rec->Matching({"roomProps:"}), (std::vector<std::string>{"roomProps:{Good=7}"}));
  EXPECT_EQ(rooms.currentRoom()->customProperties().at("Good"), pr::Value(int32_t(7)));
  EXPECT_EQ(rooms.countOfPlayersOnline(), 42);
}

// The lobby's list changes only when an update's last page is in, once per update; an update that
// does not fit the list the client holds is ignored whole and the list stays as it was.
TEST(RoomClientAgainstAScriptedServer, RoomListPagesAndDeltasAndUpdatesThatDoNotFit) {
  engine::App app(testing_support::QuietConfig());
  auto owned = std::make_unique<ScriptedLink>();
  ScriptedLink& link = *owned;
  auto& rooms = app.AddService<platform::RoomClient>(app, std::move(owned));
  Recorder* rec = nullptr;
  {
    engine::App::Scope scope(app);
    rec = &app.CreateObject("recorder").AddComponent<Recorder>();
  }
  rooms.Connect("v1");
  for (int i = 0; i < 3 && !rooms.isConnected(); ++i) app.Step(0.02f);
  ASSERT_TRUE(rooms.isConnected());
  auto names = [&] {
    std::string s;
    for (const auto& r : rooms.roomList()) s += r.name + (r.playerCount > 1 ? "*" : "") + " ";
    return s;
  };
  auto room = [](const std::string& name, int32_t players = 1) {
    return pr::RoomInfo{name, players, 8, true, true, {{"MapName", std::string("Dust")}}};
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();

  struct Step {
    std::vector<pr::ServerMessage> pages;  // one packet
    std::string list;                      // what the game sees after it
    int updates;                           // OnRoomListUpdate calls so far
  };
  const Step steps[] = {
      // A whole list in two pages: nothing shows until the second.
      {{pr::RoomList{true, {room("A"), room("B")}, {}, true}}, "", 0},
      {{pr::RoomList{false, {room("C")}, {}, false}}, "A B C ", 1},
      // A delta: B goes, C changes in place, D is added last.
      {{pr::RoomList{false, {room("C", 3), room("D")}, {"B"}, false}}, "A C* D ", 2},
      // Updates that do not fit: a room not listed removed; a name twice; replace after page one.
      {{pr::RoomList{false, {room("E")}, {"Nope"}, false}}, "A C* D ", 2},
      {{pr::RoomList{false, {room("E"), room("E")}, {}, false}}, "A C* D ", 2},
      {{pr::RoomList{false, {room("E")}, {}, true}, pr::RoomList{true, {room("F")}, {}, false}}, "A C* D ", 2},
      // A bad first page: the rest of its update is passed over, the next update applies.
      {{pr::RoomList{false, {}, {"Nope"}, true}, pr::RoomList{false, {room("G")}, {}, false}}, "A C* D ", 2},
      {{pr::RoomList{false, {room("H")}, {"A"}, false}}, "C* D H ", 3},
      // A replacing update; a value that is not finite is dropped from its entry.
      {{pr::RoomList{
           true, {pr::RoomInfo{"Z", 1, 8, true, true, {{"Speed", nan}, {"MapName", std::string("X")}}}}, {}, false}},
       "Z ",
       4},
  };
  for (const auto& step : steps) {
    link.Deliver(step.pages);
    app.Step(0.02f);
    EXPECT_EQ(names(), step.list);
    EXPECT_EQ(rec->Count("roomList"), step.updates);
  }
  ASSERT_EQ(rooms.roomList().size(), 1u);
  EXPECT_FALSE(rooms.roomList()[0].Has("Speed"));
  EXPECT_TRUE(rooms.roomList()[0].Has("MapName"));
}
