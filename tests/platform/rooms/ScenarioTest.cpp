// The room service as the match and the lobby use it, run over both transports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "RoomsWorld.hpp"

namespace rooms_client_test {
namespace {

using platform::RpcTarget;
using platform::Table;
using platform::Value;

// Runs each parameterised scenario once per transport, in a fresh RoomsWorld that SetUp builds and
// TearDown destroys. Clients are added to that world and kept as references into it, which stay
// good while more are added. A typical scenario brings players into a room, waits until they see
// one another, acts on one client, and steps the world until the effect shows on another client's
// room state, Soldier copies or Recorder. On the loopback nothing arrives unless the world steps,
// so an immediate check after a call sees only what that client did locally. Where a scenario
// checks that something did not happen, it first waits for a later message or lets a short time
// pass.
class Scenario : public testing::TestWithParam<Transport> {
 protected:
  // A fatal assertion here keeps the scenario's body from running, so the bodies can take a
  // running service for granted.
  void SetUp() override {
    world = std::make_unique<RoomsWorld>(GetParam());
    ASSERT_TRUE(world->ready()) << "vantrell-rooms did not start";
  }
  // Destroying the world drops the clients before it stops the server process, so every TestClient
  // reference is dead from here on.
  void TearDown() override { world.reset(); }

  // Only the player limit is set, the rest keeps its defaults. Joiners pass these options too, but
  // they count only when the call creates the room.
  static platform::RoomOptions Options(int maxPlayers = 0) {
    platform::RoomOptions o;
    o.maxPlayers = maxPlayers;
    return o;
  }
  std::unique_ptr<RoomsWorld> world;
};

// One client makes three connections in turn over the same link: a plain one, a refused one, and
// one dropped inside a room. The Recorder keeps events from the earlier rounds, which decides how
// the later checks are worded.
TEST_P(Scenario, ConnectionStatesAndFailures) {
  TestClient& a = world->Add("A");
  EXPECT_EQ(a->connectionState(), platform::ConnectionState::Disconnected);
  ASSERT_TRUE(a->Connect("v1"));
  EXPECT_EQ(a->connectionState(), platform::ConnectionState::Connecting);
  EXPECT_FALSE(a->Connect("v1")) << "a second connect while connecting";
  ASSERT_TRUE(world->StepUntil([&] { return a->isConnected(); }));
  EXPECT_TRUE(a.rec->Has("connected"));
  EXPECT_EQ(a->region(), "eu");
  ASSERT_TRUE(world->StepUntil([&] { return a.rec->Has("roomList"); })) << "the lobby's list follows the connection";

  a->Disconnect();
  EXPECT_EQ(a->connectionState(), platform::ConnectionState::Disconnecting);
  ASSERT_TRUE(world->StepUntil([&] { return a.rec->Has("disconnected"); }));
  EXPECT_EQ(a->connectionState(), platform::ConnectionState::Disconnected);

  // Connecting again works on the same link; an unknown app id is refused as a failed connect.
  platform::RoomAppSettings wrong;
  wrong.appId = "someone-else";
  ASSERT_TRUE(a->Connect(wrong, "v1"));
  ASSERT_TRUE(world->StepUntil([&] { return a.rec->Has("connectFailed"); }));
  EXPECT_TRUE(a.rec->Has("connectFailed:unknown app id"));
  // The first round already left a "disconnected" event in the Recorder, so this check has to name
  // the reason and not just the event.
  EXPECT_FALSE(a.rec->Has("disconnected:unknown")) << "a failed connect is not also a disconnect";
  // The failure event alone does not promise that the state has settled, and a Connect made while
  // another is under way returns false.
  ASSERT_TRUE(world->StepUntil([&] { return a->connectionState() == platform::ConnectionState::Disconnected; }));

  // Dropping the connection while in a room leaves the room first.
  platform::RoomAppSettings right;
  // Default settings get in where "someone-else" was refused, although "vantrell" is the only app
  // id the server is configured with.
  ASSERT_TRUE(a->Connect(right, "v1"));
  ASSERT_TRUE(world->StepUntil([&] { return a->isConnected(); }));
  a->JoinOrCreateRoom("R", Options());
  ASSERT_TRUE(world->StepUntil([&] { return a->inRoom(); }));
  // Without clearing, the "disconnected" of the first round would come first in the list compared
  // below.
  a.rec->events.clear();
  a->Disconnect();
  ASSERT_TRUE(world->StepUntil([&] { return a.rec->Has("disconnected"); }));
  EXPECT_EQ(a.rec->Matching({"left", "disconnected"}),
            (std::vector<std::string>{"left", "disconnected:disconnected by the client"}));
  EXPECT_FALSE(a->inRoom());
}

// Builds its own App, since clients added through the world are linked to its running service. The
// world made by SetUp stays idle here.
TEST_P(Scenario, UnreachableServerIsAFailedConnect) {
  engine::App app(engine::AppConfig{.name = "lonely", .seed = 1, .logToStderr = false});
  std::unique_ptr<protocol::rooms::ClientLink> link;
  std::unique_ptr<server::rooms::LoopbackHub> gone;
  if (GetParam() == Transport::Loopback) {
    // The link is taken from a live hub that is then destroyed, so the client holds a link whose
    // other end is gone.
    gone = std::make_unique<server::rooms::LoopbackHub>(LoopbackConfig());
    link = gone->CreateLink();
    gone.reset();
  } else {
    // A port nobody listens on: the connect times out.
    platform::EnetLinkOptions o;
    // One second lets the failure come well within the ten seconds the loop below allows.
    o.connectTimeout = 1.0;
    link = std::make_unique<platform::EnetClientLink>("127.0.0.1", 9, o);
  }
  auto& rooms = app.AddService<platform::RoomClient>(app, std::move(link));
  Recorder* rec;
  {
    engine::App::Scope scope(app);
    rec = &app.CreateObject("recorder").AddComponent<Recorder>();
  }
  rooms.Connect("v1");
  auto start = std::chrono::steady_clock::now();
  // The world steps only its own clients, so this App is stepped by hand. Each pass takes at least
  // 5 ms but advances the App by about 16.7 ms, so App time can run up to some three times faster
  // than real time; the bound is therefore taken from the real clock.
  while (!rec->Has("connectFailed") && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    app.Step(1.0f / 60);
  }
  EXPECT_TRUE(rec->Has("connectFailed"));
  EXPECT_EQ(rooms.connectionState(), platform::ConnectionState::Disconnected);
  EXPECT_FALSE(rooms.JoinOrCreateRoom("R", {})) << "no join without a connection";
}

// Covers the outcomes of one call: creating a room, joining an existing one, and being refused
// because the room is full, closed or asked for with invalid options.
TEST_P(Scenario, JoinOrCreateFullAndClosedRooms) {
  TestClient& a = world->InRoom("A", "Arena", Options(2));
  EXPECT_EQ(a->currentRoom()->name(), "Arena");
  EXPECT_EQ(a.actor(), 1);
  EXPECT_TRUE(a->isMasterClient());
  TestClient& b = world->InRoom("B", "Arena", Options(8));
  EXPECT_EQ(b.actor(), 2);
  EXPECT_FALSE(b->isMasterClient());
  EXPECT_EQ(b->currentRoom()->maxPlayers(), 2) << "the room keeps the options it was created with";
  ASSERT_TRUE(world->AllSee({&a, &b}, 2));
  EXPECT_TRUE(a.rec->Has("playerConnected:2"));
  EXPECT_EQ(b->masterClient()->actorNumber(), 1);
  auto players = b->players();
  ASSERT_EQ(players.size(), 2u);
  EXPECT_EQ(players[0]->nickname(), "A");
  EXPECT_EQ(players[1]->nickname(), "B");
  EXPECT_TRUE(players[1]->isLocal());
  EXPECT_EQ(b->currentRoom()->playerCount(), 2);

  TestClient& c = world->Connected("C");
  // True means only that the request went out. The refusal comes later as an event, so the call's
  // result cannot be used to tell whether the client got in.
  ASSERT_TRUE(c->JoinOrCreateRoom("Arena", Options()));
  ASSERT_TRUE(world->StepUntil([&] { return c.rec->Has("joinFailed"); }));
  EXPECT_TRUE(c.rec->Has("joinFailed:" + std::to_string(int(platform::JoinFailure::Full))));
  EXPECT_FALSE(c->inRoom());

  platform::RoomOptions closed = Options();
  closed.open = false;
  // The creator enters its own closed room and stays there, so the room exists when C asks for it
  // and C is refused instead of creating one.
  world->InRoom("D", "Locked", closed);
  ASSERT_TRUE(c->JoinOrCreateRoom("Locked", Options()));
  // The refusal from the full room is still recorded, so a plain Has would hold at once; the count
  // waits for the second one.
  ASSERT_TRUE(world->StepUntil([&] { return c.rec->Count("joinFailed") == 2; }));
  EXPECT_TRUE(c.rec->Has("joinFailed:" + std::to_string(int(platform::JoinFailure::Closed))));

  // No room of this name exists, so the call takes the create path and the bad limit of 300 is
  // reported as createFailed, not joinFailed.
  ASSERT_TRUE(c->JoinOrCreateRoom("Huge", Options(300)));
  ASSERT_TRUE(world->StepUntil([&] { return c.rec->Has("createFailed"); }));
  EXPECT_TRUE(c.rec->Has("createFailed:" + std::to_string(int(platform::JoinFailure::InvalidOptions))));

  // Actor numbers are never reused in a room.
  b->LeaveRoom();
  ASSERT_TRUE(world->StepUntil([&] { return b.rec->Has("left"); }));
  // Numbers 1 and 2 were given out and 2 has just left. C gets 3, which also shows that its
  // refused join used up no number.
  c->JoinOrCreateRoom("Arena", Options());
  ASSERT_TRUE(world->StepUntil([&] { return c->inRoom(); }));
  EXPECT_EQ(c.actor(), 3);
}

TEST_P(Scenario, LobbyListsVisibleRoomsWithTheirListedProperties) {
  platform::RoomOptions dust = Options(10);
  dust.customProperties = {{"MapName", std::string("Dust")},
                           {"GameMode", std::string("TDM")},
                           {"RoundDuration", 600.0f},
                           {"Secret", int32_t(7)}};
  dust.lobbyProperties = {"MapName", "GameMode", "RoundDuration"};
  TestClient& a = world->InRoom("A", "Dust", dust);
  platform::RoomOptions hidden = Options(4);
  hidden.visible = false;
  world->InRoom("H", "Hidden", hidden);
  TestClient& lobby = world->Connected("L");

  // Searches the client's current list each time. The result points into that list, so the waits
  // below look the entry up again on every pass instead of keeping it across steps.
  auto find = [&](const std::string& name) -> const platform::RoomListEntry* {
    for (const auto& r : lobby->roomList())
      if (r.name == name) return &r;
    return nullptr;
  };
  // The hidden room is counted but not listed: the count reaches 2 while the list holds Dust
  // alone.
  ASSERT_TRUE(world->StepUntil([&] { return find("Dust") && lobby->countOfRooms() == 2; }));
  EXPECT_EQ(find("Hidden"), nullptr);
  EXPECT_EQ(lobby->roomList().size(), 1u);
  const auto* entry = find("Dust");
  EXPECT_EQ(entry->playerCount, 1);
  EXPECT_EQ(entry->maxPlayers, 10);
  EXPECT_EQ(entry->Get<std::string>("MapName"), "Dust");
  EXPECT_EQ(entry->Get<float>("RoundDuration"), 600.0f);
  EXPECT_FALSE(entry->Has("Secret")) << "only the listed properties reach the lobby";
  EXPECT_FALSE(entry->Get<int32_t>("RoundDuration")) << "a value of another type reads as absent";
  // The three are A, H and the lobby client itself, so players outside any room count as well.
  EXPECT_EQ(lobby->countOfPlayersOnline(), 3);
  EXPECT_TRUE(lobby.rec->Has("roomList"));

  // Joins and listed property changes reach the list.
  world->InRoom("B", "Dust");
  a->SetRoomProperties({{"GameMode", std::string("FFA")}});
  ASSERT_TRUE(world->StepUntil([&] {
    const auto* e = find("Dust");
    return e && e->playerCount == 2 && e->Get<std::string>("GameMode") == "FFA";
  }));
  // Only a change the list shows sends it again: an unlisted key does not.
  int updates = lobby.rec->Count("roomList");
  // The unlisted write goes first, so by the time the later TDM write shows in the lobby, the
  // server has handled both.
  a->SetRoomProperties({{"Secret", int32_t(2)}});
  a->SetRoomProperties({{"GameMode", std::string("TDM")}});
  ASSERT_TRUE(world->StepUntil([&] {
    const auto* e = find("Dust");
    return e && e->Get<std::string>("GameMode") == "TDM";
  }));
  EXPECT_EQ(lobby.rec->Count("roomList"), updates + 1);
}

// Pages of two rooms (RoomsWorld): the game still sees the whole list at once, in creation order.
TEST_P(Scenario, ALobbyOfMoreRoomsThanAPageShowsEveryRoomAndClosedOnesVanish) {
  // At two rooms a page, five rooms come as pages of 2, 2 and 1, so the last page is only partly
  // filled.
  std::vector<std::string> names = {"R1", "R2", "R3", "R4", "R5"};
  std::vector<TestClient*> owners;
  // InRoom waits for each owner before the next one starts, which fixes the creation order as R1
  // to R5. All five rooms exist before the lobby client connects, so its first list can be
  // complete.
  for (size_t i = 0; i < names.size(); ++i)
    owners.push_back(&world->InRoom("O" + std::to_string(i), names[i], Options(8)));
  TestClient& lobby = world->Connected("L");
  auto listed = [&] {
    std::vector<std::string> out;
    for (const auto& r : lobby->roomList()) out.push_back(r.name);
    return out;
  };
  ASSERT_TRUE(world->StepUntil([&] { return lobby.rec->Has("roomList"); }));
  EXPECT_EQ(listed(), names) << "the first update is the whole list";
  EXPECT_EQ(lobby.rec->Count("roomList"), 1) << "three pages, one update";

  (*owners[1])->LeaveRoom();
  (*owners[3])->LeaveRoom();
  // Owners 1 and 3 were the only players in R2 and R4, so both rooms end with their leaving, and
  // the remaining ones keep their order.
  ASSERT_TRUE(world->StepUntil([&] { return listed().size() == 3; }));
  EXPECT_EQ(listed(), (std::vector<std::string>{"R1", "R3", "R5"}));
}

// The version given to Connect separates players completely: a v2 client sees neither the v1 room
// nor its count, and the same room name gives it a second, separate room.
TEST_P(Scenario, VersionsDoNotMeet) {
  TestClient& a = world->InRoom("A", "Same", Options());
  TestClient& x = world->Connected("X", "v2");
  ASSERT_TRUE(world->StepUntil([&] { return x.rec->Has("roomList"); }));
  EXPECT_TRUE(x->roomList().empty());
  EXPECT_EQ(x->countOfRooms(), 0);
  x->JoinOrCreateRoom("Same", Options());
  ASSERT_TRUE(world->StepUntil([&] { return x->inRoom(); }));
  EXPECT_EQ(x.actor(), 1) << "a room of its own version";
  EXPECT_TRUE(x->isMasterClient());
  // An event that should not come cannot be waited for, so half a second is left in which a wrong
  // one could still reach A.
  world->StepFor(0.5);
  EXPECT_FALSE(a.rec->Has("playerConnected"));
}

// A room or player table changes on the writing client only when the server's report comes back,
// so a write inside a room can never be read back on the next line.
TEST_P(Scenario, PropertyWritesReachTheWriterOnlyThroughTheServer) {
  TestClient& a = world->InRoom("A", "R", Options());
  TestClient& b = world->InRoom("B", "R", Options());
  ASSERT_TRUE(world->AllSee({&a, &b}, 2));

  // Both keys go in one write and come back as one report, which is why the text below holds both
  // and is expected exactly once on each client.
  a->SetRoomProperties({{"GameStatus", int32_t(0)}, {"ReferenceTime", 12.5f}});
  EXPECT_FALSE(a->currentRoom()->Has("GameStatus")) << "the writer's copy changes only with the report";
  ASSERT_TRUE(
      world->StepUntil([&] { return a->currentRoom()->Has("GameStatus") && b->currentRoom()->Has("GameStatus"); }));
  const std::string report = "roomProps:{GameStatus=0, ReferenceTime=12.5f}";
  EXPECT_EQ(a.rec->Count(report), 1);
  EXPECT_EQ(b.rec->Count(report), 1);
  EXPECT_EQ(b->currentRoom()->Get<float>("ReferenceTime"), 12.5f);

  // A null removes the key, and the report names it.
  a->SetRoomProperties({{"GameStatus", Value()}});
  ASSERT_TRUE(world->StepUntil([&] { return !b->currentRoom()->Has("GameStatus"); }));
  EXPECT_TRUE(b.rec->Has("roomProps:{GameStatus=null}"));

  // Own table, with the changed player and keys.
  b->SetLocalPlayerProperties({{"Team", int32_t(2)}, {"Kills", int32_t(0)}});
  EXPECT_FALSE(b->localPlayer().Has("Team"));
  // A's copy of player 2 and B's own table are filled by separate deliveries, so both have to be
  // awaited.
  ASSERT_TRUE(world->StepUntil([&] { return a->GetPlayer(2)->Has("Team") && b->localPlayer().Has("Team"); }));
  // The report gives Kills before Team although the write names Team first; the expected text must
  // follow the report's order.
  EXPECT_EQ(a.rec->Count("playerProps:2:{Kills=0, Team=2}"), 1);
  EXPECT_EQ(b.rec->Count("playerProps:2:{Kills=0, Team=2}"), 1);

  // The master writes another player's table.
  a->SetPlayerProperties(*a->GetPlayer(2), {{"PlayerHP", int32_t(100)}});
  ASSERT_TRUE(world->StepUntil([&] { return b->localPlayer().Get<int32_t>("PlayerHP") == 100; }));

  // A table written in the menu goes along into the next room.
  TestClient& c = world->Connected("C");
  // Outside a room there is no report to wait for: the local table changes at once, unlike B's
  // write above.
  c->SetLocalPlayerProperties({{"ak47", int32_t(3)}});
  EXPECT_EQ(c->localPlayer().Get<int32_t>("ak47"), 3);
  c->JoinOrCreateRoom("R", Options());
  // C becomes actor 3. The null check comes first because A may not know of the new player yet.
  ASSERT_TRUE(world->StepUntil([&] { return a->GetPlayer(3) && a->GetPlayer(3)->Get<int32_t>("ak47") == 3; }));
}

// B, actor 2 and not master, tries another player's table and then the room's. Neither may change
// anything on either client, and the first refusal must show in both the client's and the server's
// log.
TEST_P(Scenario, NonMasterMayNotWriteAnotherPlayersTable) {
  TestClient& a = world->InRoom("A", "R", Options());
  TestClient& b = world->InRoom("B", "R", Options());
  ASSERT_TRUE(world->AllSee({&a, &b}, 2));
  b->SetPlayerProperties(*b->GetPlayer(1), {{"PlayerHP", int32_t(0)}});
  b->SetRoomProperties({{"GameStatus", int32_t(2)}});
  b->SetLocalPlayerProperties({{"Ping", int32_t(30)}});  // in order after the refused ones
  // Messages from one client are handled in order, so once Ping shows on A, both refused writes
  // are already behind it and the absence checks below need no extra wait.
  ASSERT_TRUE(world->StepUntil([&] { return a->GetPlayer(2)->Has("Ping"); }));
  EXPECT_FALSE(a->localPlayer().Has("PlayerHP"));
  EXPECT_FALSE(b->GetPlayer(1)->Has("PlayerHP"));
  EXPECT_FALSE(a->currentRoom()->Has("GameStatus"));
  EXPECT_FALSE(a.rec->Has("playerProps:1"));
  EXPECT_FALSE(a.rec->Has("roomProps"));
  EXPECT_TRUE(b.app->log.Contains(
      "room service refused SetProperties: player 2 may not write the table of player 1 (WriteDenied)"));
  EXPECT_TRUE(world->ServerLogHas("player 2 may not write the table of player 1"));
}

// A to D get actor numbers 1 to 4 by joining in turn. Mastership then goes from 1 to 2 by leaving,
// from 2 to 3 by choice, and from 3 back to 2 by timeout.
TEST_P(Scenario, MasterHandsOverOnLeaveOnChoiceAndOnTimeout) {
  TestClient& a = world->InRoom("A", "R", Options());
  TestClient& b = world->InRoom("B", "R", Options());
  TestClient& c = world->InRoom("C", "R", Options());
  TestClient& d = world->InRoom("D", "R", Options());
  ASSERT_TRUE(world->AllSee({&a, &b, &c, &d}, 4));

  // The master leaves: the lowest actor number takes over, everyone is told.
  a->LeaveRoom();
  ASSERT_TRUE(world->StepUntil(
      [&] { return b->isMasterClient() && c.rec->Has("masterSwitched:2") && d.rec->Has("masterSwitched:2"); }));
  EXPECT_TRUE(b.rec->Has("masterSwitched:2"));
  // The order matters here: a client hears of the departure before it hears of the new master.
  EXPECT_EQ(c.rec->Matching({"playerDisconnected", "masterSwitched"}),
            (std::vector<std::string>{"playerDisconnected:1", "masterSwitched:2"}));
  EXPECT_TRUE(c->GetPlayer(2)->isMasterClient());

  // The master's choice; a non-master cannot choose.
  d->SetMasterClient(d->localPlayer());
  b->SetMasterClient(*b->NextPlayer(b->localPlayer()));  // 3, the next in actor order
  // With 1 gone the players are 2, 3 and 4, so the one after 4 is 2.
  EXPECT_EQ(b->NextPlayer(*b->GetPlayer(4))->actorNumber(), 2) << "the next player wraps round";
  ASSERT_TRUE(world->StepUntil([&] { return d->masterActor() == 3 && b->masterActor() == 3; }));
  // D's request may be handled after B's, so a little more time passes in which a wrong switch to
  // 4 would still show.
  world->StepFor(0.3);
  EXPECT_EQ(d->masterActor(), 3) << "the refused choice changed nothing";
  EXPECT_TRUE(c->isMasterClient());
  EXPECT_FALSE(d.rec->Has("masterSwitched:4"));

  // The master goes silent: after the server's timeout the lowest actor number takes over.
  c.frozen = true;
  ASSERT_TRUE(world->StepUntil([&] { return b->isMasterClient() && d.rec->Has("masterSwitched:2"); }, 20));
  EXPECT_TRUE(d.rec->Has("playerDisconnected:3"));
}

TEST_P(Scenario, LateJoinerGetsCachedInstantiations) {
  TestClient& a = world->InRoom("A", "R", Options());
  engine::GameObject* mine;
  {
    // Several Apps live in this process, so the scope makes A's App the one that the new object
    // belongs to. The same wrapping is used wherever a scenario creates objects or makes calls on
    // them.
    engine::App::Scope scope(*a.app);
    mine = a->Instantiate("Soldier", {1, 2, 3}, engine::Quaternion::identity(), {int32_t(7), std::string("ak47")});
  }
  ASSERT_NE(mine, nullptr);
  auto* view = mine->GetComponent<platform::NetworkView>();
  // View numbers start from the owner's actor number times 1000: actor 1's first object is 1001,
  // and actor 2's first two are 2001 and 2002.
  EXPECT_EQ(view->viewId(), 1001);
  EXPECT_TRUE(view->isMine());
  Soldier* own = mine->GetComponent<Soldier>();
  EXPECT_EQ(own->viewIdAtAwake, 1001) << "the number is there before Awake";
  EXPECT_EQ(own->ownerAtAwake, 1);
  EXPECT_EQ(own->instantiatedBy, 1);

  // The object is half a second old when B joins, so B can get it only from what the server kept
  // for the room.
  world->StepFor(0.5);
  TestClient& b = world->InRoom("B", "R", Options());
  // Being in the room does not yet mean the objects are there, so the copy is awaited separately.
  ASSERT_TRUE(world->StepUntil([&] { return b.SoldierOf(1001) != nullptr; }));
  Soldier* copy = b.SoldierOf(1001);
  EXPECT_EQ(copy->viewIdAtAwake, 1001);
  EXPECT_EQ(copy->ownerAtAwake, 1);
  EXPECT_EQ(copy->instantiatedBy, 1);
  // The two data items are the int 7 and the string "ak47" given to Instantiate.
  EXPECT_EQ(copy->dataAtInstantiate, 2u);
  EXPECT_FALSE(copy->view().isMine());
  EXPECT_EQ(copy->view().owner()->nickname(), "A");
  EXPECT_EQ(copy->view().instantiationData()[1], Value(std::string("ak47")));
  EXPECT_TRUE(copy->transform().position() == engine::Vector3(1, 2, 3));
  EXPECT_EQ(copy->gameObject().name(), "Soldier(Clone)");
}

// B owns 2001 and 2002, A owns 1001. B's leaving must take away exactly its own two on the others,
// and A's Destroy must then remove the last one everywhere.
TEST_P(Scenario, ObjectsGoWithTheirOwnerAndWithDestroyForAll) {
  TestClient& a = world->InRoom("A", "R", Options());
  TestClient& b = world->InRoom("B", "R", Options());
  TestClient& c = world->InRoom("C", "R", Options());
  ASSERT_TRUE(world->AllSee({&a, &b, &c}, 3));
  {
    engine::App::Scope scope(*b.app);
    ASSERT_TRUE(b->Instantiate("Soldier", {}, {}));
    ASSERT_TRUE(b->Instantiate("Soldier", {}, {}));
  }
  engine::GameObject* aOwn;
  {
    engine::App::Scope scope(*a.app);
    aOwn = a->Instantiate("Soldier", {}, {});
  }
  ASSERT_TRUE(world->StepUntil([&] { return a.Soldiers().size() == 3 && c.Soldiers().size() == 3; }));
  EXPECT_TRUE(c.SoldierOf(2001) && c.SoldierOf(2002) && c.SoldierOf(1001));

  b->LeaveRoom();
  // The client that left ends up with no Soldier at all, its copy of A's included, while A and C
  // keep 1001.
  ASSERT_TRUE(
      world->StepUntil([&] { return a.Soldiers().size() == 1 && c.Soldiers().size() == 1 && b.Soldiers().empty(); }));
  EXPECT_EQ(c.SoldierOf(2001), nullptr);
  EXPECT_NE(c.SoldierOf(1001), nullptr);

  {
    engine::App::Scope scope(*a.app);
    a->Destroy(aOwn);
  }
  // The owner's own object is awaited as well, since Destroy is not required to have removed it by
  // the time it returns.
  ASSERT_TRUE(world->StepUntil([&] { return c.Soldiers().empty() && a.Soldiers().empty(); }));
}

TEST_P(Scenario, CallsToAllRunAtOnceOnTheSenderCallsToOthersDoNot) {
  TestClient& a = world->InRoom("A", "R", Options());
  TestClient& b = world->InRoom("B", "R", Options());
  TestClient& c = world->InRoom("C", "R", Options());
  ASSERT_TRUE(world->AllSee({&a, &b, &c}, 3));
  engine::GameObject* obj;
  {
    engine::App::Scope scope(*a.app);
    obj = a->Instantiate("Soldier", {}, {});
  }
  ASSERT_TRUE(world->StepUntil([&] { return b.SoldierOf(1001) && c.SoldierOf(1001); }));
  Soldier* own = obj->GetComponent<Soldier>();

  {
    engine::App::Scope scope(*a.app);
    own->view().RPC("DamageRemote", RpcTarget::All, platform::IntArray{4, 1, 2}, int32_t(1));
    EXPECT_EQ(own->Calls("DamageRemote"), 1) << "All runs on the sender at once";
    // The server settings let only a view's owner make this call; A owns 1001, so it passes.
    own->view().RPC("FireRemoteRPC", RpcTarget::Others);
    // Sent last on purpose: calls arrive in order, so a client that has run Note has already
    // received the two before it.
    own->view().RPC("Note", RpcTarget::Others, std::string("last"));
  }
  ASSERT_TRUE(world->StepUntil([&] { return b.SoldierOf(1001)->Calls("Note") && c.SoldierOf(1001)->Calls("Note"); }));
  // B and C having their calls says nothing about an echo still on its way to A, so A gets time to
  // receive one.
  world->StepFor(0.2);
  EXPECT_EQ(own->Calls("DamageRemote"), 1) << "the server does not send All back to its sender";
  EXPECT_EQ(own->Calls("FireRemoteRPC"), 0);
  for (TestClient* t : {&b, &c}) {
    Soldier* s = t->SoldierOf(1001);
    ASSERT_EQ(s->calls.size(), 3u);
    EXPECT_EQ(s->calls[0].method, "DamageRemote");
    // The recorded text holds the array's length, its first element and the second parameter: {4,
    // 1, 2} with 1 gives "3:4:1".
    EXPECT_EQ(s->calls[0].args, "3:4:1");
    EXPECT_EQ(s->calls[1].method, "FireRemoteRPC");
    EXPECT_EQ(s->calls[2].args, "last");
    EXPECT_EQ(s->calls[0].sender, 1);
  }

  // Wrong parameter types reach no method and are logged; calls on unknown views are dropped.
  {
    engine::App::Scope scope(*a.app);
    // Note takes a string, so an int finds no method. The mismatch is noticed by the receiver,
    // which is why B's log is searched and not A's.
    own->view().RPC("Note", RpcTarget::Others, int32_t(5));
  }
  ASSERT_TRUE(world->StepUntil([&] {
    return b.app->log.Contains(
        "room service: remote call \"Note\" on view 1001 found no method that takes its parameters");
  }));
}

TEST_P(Scenario, CallsNoMethodTakesAreLoggedAFewTimesPerSenderThenSummarised) {
  TestClient& a = world->InRoom("A", "R", Options());
  TestClient& b = world->InRoom("B", "R", Options());
  ASSERT_TRUE(world->AllSee({&a, &b}, 2));
  // Set on B because the receiver writes these lines. One second brings the summary well inside
  // the wait below.
  b->SetMismatchLogSeconds(1.0);
  engine::GameObject* obj;
  {
    engine::App::Scope scope(*a.app);
    obj = a->Instantiate("Soldier", {}, {});
  }
  ASSERT_TRUE(world->StepUntil([&] { return b.SoldierOf(1001); }));
  {
    engine::App::Scope scope(*a.app);
    auto& view = obj->GetComponent<Soldier>()->view();
    for (int i = 0; i < 200; ++i) view.RPC("NoSuchMethod", RpcTarget::Others, int32_t(i));
    // A call that does find its method, sent after the flood, marks the point where B has worked
    // through all 200.
    view.RPC("Note", RpcTarget::Others, std::string("last"));
  }
  ASSERT_TRUE(world->StepUntil([&] { return b.SoldierOf(1001)->Calls("Note") == 1; }));
  // Of 200 calls, 3 are logged in full and 197 are left for the summary. The number depends on
  // both the loop count and kLinesPerSender, so a change to either must be carried over here.
  const std::string summary =
      "more calls or stream records this client could not take (player " + std::to_string(a.actor()) + ": 197)";
  auto summaries = [&] {
    size_t n = 0;
    for (const auto& line : b.app->log.Texts())
      if (line.find(summary) != std::string::npos) ++n;
    return n;
  };
  ASSERT_TRUE(world->StepUntil([&] { return summaries() == 1; })) << testing::PrintToString(b.app->log.Texts());
  size_t full = 0;
  // Each matching line adds one. The summary names no method, so it is not counted among the full
  // lines.
  for (const auto& line : b.app->log.Texts())
    full += line.find("\"NoSuchMethod\" on view 1001 found no method") != std::string::npos;
  EXPECT_EQ(full, platform::MismatchLog::kLinesPerSender);
  // The next interval starts afresh.
  {
    engine::App::Scope scope(*a.app);
    // With the summary written, the sender's allowance starts again, so this single call gets a
    // full line of its own and the total goes from 3 to 4.
    obj->GetComponent<Soldier>()->view().RPC("NoSuchMethod", RpcTarget::Others, int32_t(1));
  }
  ASSERT_TRUE(world->StepUntil([&] {
    size_t n = 0;
    for (const auto& line : b.app->log.Texts()) n += line.find("\"NoSuchMethod\" on view 1001") != std::string::npos;
    return n == full + 1;
  }));
}

TEST_P(Scenario, TeamCallsReachTheSendersTeamAndRefusalsReachTheGame) {
  TestClient& a = world->InRoom("A", "R", Options());
  TestClient& b = world->InRoom("B", "R", Options());
  TestClient& c = world->InRoom("C", "R", Options());
  ASSERT_TRUE(world->AllSee({&a, &b, &c}, 3));
  // A and C share team 1 and B is alone in team 2, so a team call from A should reach C and not B.
  const int32_t teams[] = {1, 2, 1};
  TestClient* all[] = {&a, &b, &c};
  for (int i = 0; i < 3; ++i) (*all[i])->SetLocalPlayerProperties({{"Team", platform::ToValue(teams[i])}});
  engine::GameObject* obj;
  {
    engine::App::Scope scope(*a.app);
    obj = a->Instantiate("Soldier", {}, {});
  }
  // Three reports on a client mean that the server has taken every Team write. A team call sent
  // earlier could be routed by tables that are not filled yet.
  ASSERT_TRUE(world->StepUntil([&] {
    return b.SoldierOf(1001) && c.SoldierOf(1001) && b.rec->Count("playerProps:") == 3 &&
           c.rec->Count("playerProps:") == 3;
  }));
  Soldier* own = obj->GetComponent<Soldier>();
  {
    engine::App::Scope scope(*a.app);
    own->view().RPC("Note", RpcTarget::Team, std::string("team"));
    EXPECT_EQ(own->Calls("Note"), 1) << "a team call runs on the sender at once";
    // This later call to all is the marker for the team call: B ends with one Note and C with two.
    own->view().RPC("Note", RpcTarget::All, std::string("all"));
  }
  // B shoots with A's body: only A's client may.
  {
    engine::App::Scope scope(*b.app);
    // Target Others keeps the call from running on B itself, so B's list of calls below holds only
    // what the server delivered.
    b.SoldierOf(1001)->view().RPC("FireRemoteRPC", RpcTarget::Others);
  }
  ASSERT_TRUE(
      world->StepUntil([&] { return b.rec->Has("refused:Rpc:CallDenied") && b.SoldierOf(1001)->Calls("Note"); }));
  ASSERT_TRUE(world->StepUntil([&] { return c.SoldierOf(1001)->Calls("Note") == 2; }));
  EXPECT_EQ(b.SoldierOf(1001)->calls.size(), 1u) << "the other team gets only the call to all";
  EXPECT_EQ(b.SoldierOf(1001)->calls[0].args, "all");
  EXPECT_EQ(c.SoldierOf(1001)->calls[0].args, "team");
  EXPECT_EQ(own->Calls("FireRemoteRPC"), 0);
  // A refusal is counted and reported on the client that made the call, not on the view's owner.
  EXPECT_EQ(b->refusalCount(), 1u);
  EXPECT_EQ(a->refusalCount(), 0u);
  EXPECT_TRUE(b.app->log.Contains(
      "room service refused Rpc: \"FireRemoteRPC\" on view 1001 is the view owner's to call (CallDenied)"));
}

TEST_P(Scenario, TheSenderOfACallIsStampedByTheServer) {
  TestClient& a = world->InRoom("A", "R", Options());
  TestClient& b = world->InRoom("B", "R", Options());
  TestClient& c = world->InRoom("C", "R", Options());
  ASSERT_TRUE(world->AllSee({&a, &b, &c}, 3));
  {
    engine::App::Scope scope(*a.app);
    a->Instantiate("Soldier", {}, {});
  }
  ASSERT_TRUE(world->StepUntil([&] { return b.SoldierOf(1001) && c.SoldierOf(1001); }));
  // B claims in the parameters to be the victim's owner; the stamped sender says who it is.
  {
    engine::App::Scope scope(*b.app);
    // Unlike FireRemoteRPC, this method has no rule in the server settings, so a player who does
    // not own the view may call it.
    b.SoldierOf(1001)->view().RPC("DamageRemote", RpcTarget::All, platform::IntArray{-50, 0, 0}, int32_t(1));
  }
  ASSERT_TRUE(world->StepUntil(
      [&] { return a.SoldierOf(1001)->Calls("DamageRemote") && c.SoldierOf(1001)->Calls("DamageRemote"); }));
  EXPECT_EQ(a.SoldierOf(1001)->calls[0].sender, 2);
  EXPECT_EQ(a.SoldierOf(1001)->calls[0].args, "3:-50:1");
  EXPECT_EQ(c.SoldierOf(1001)->calls[0].sender, 2);
  // B ran its own copy locally without the server, and the sender recorded there must still be the
  // same 2.
  EXPECT_EQ(b.SoldierOf(1001)->calls[0].sender, 2);
}

TEST_P(Scenario, StreamsCarrySendTimesAndOlderArrivalsAreDropped) {
  server::rooms::LoopbackLinkOptions jittery;
  // More jitter than the send interval reorders the unreliable channel (loopback only).
  jittery.latency = 0.02;
  // At ten sends a second, records leave 0.1 s apart, so a jitter of 0.25 s lets one overtake its
  // predecessors. Only the loopback uses these options; the ENet link ignores them.
  jittery.jitter = 0.25;
  TestClient& a = world->InRoom("A", "R", Options());
  // InRoom takes no link options, so B is added, connected and joined by hand.
  TestClient& b = world->Add("B", jittery);
  b->Connect("v1");
  ASSERT_TRUE(world->StepUntil([&] { return b->isConnected(); }));
  b->JoinOrCreateRoom("R", Options());
  ASSERT_TRUE(world->AllSee({&a, &b}, 2));
  engine::GameObject* obj;
  {
    engine::App::Scope scope(*a.app);
    obj = a->Instantiate("Soldier", {5, 0, 0}, {});
  }
  Soldier* own = obj->GetComponent<Soldier>();
  ASSERT_TRUE(world->StepUntil([&] { return b.SoldierOf(1001) != nullptr; }));
  Soldier* copy = b.SoldierOf(1001);
  world->StepFor(3.0);
  // The counter starts with the object, before B has its copy. Three seconds at ten a second make
  // 30, and the upper bound of 34 leaves room for the writes made during that wait.
  const int sent = own->counter;
  // Over UDP the frames follow the real clock, which a loaded machine may stretch.
  const bool exact = GetParam() == Transport::Loopback;
  EXPECT_GE(sent, exact ? 27 : 20) << "10 a second by default";
  EXPECT_LE(sent, 34);
  ASSERT_GT(copy->received.size(), 5u);
  // Strictly rising counters rule out both repeated and older records. Send times may be equal, so
  // they are only required not to fall.
  for (size_t i = 1; i < copy->received.size(); ++i) {
    EXPECT_GT(copy->received[i].counter, copy->received[i - 1].counter) << "arrival " << i;
    EXPECT_GE(copy->received[i].sendTime, copy->received[i - 1].sendTime);
  }
  const auto& last = copy->received.back();
  EXPECT_EQ(last.sender, 1);
  EXPECT_TRUE(last.pos == engine::Vector3(5, 0, 0));
  // The send time is compared with B's own estimate of the shared clock, which may lag slightly,
  // hence the 0.05 s of slack.
  EXPECT_LE(last.sendTime, b->time() + 0.05);
  EXPECT_GE(last.sendTime, b->time() - 1.0);
  EXPECT_GT(last.sendTime, 0.0);
  EXPECT_EQ(own->received.size(), 0u) << "the owner does not read its own stream";
  if (GetParam() == Transport::Loopback) {
    EXPECT_LT(copy->received.size(), size_t(sent)) << "with this jitter some arrive late and are dropped";
  }

  // A faster send rate.
  a->SetSendRate(20);
  // Writes made at the old rate are subtracted. Two seconds at 20 a second make 40, so the
  // loopback allows 36 to 44.
  const int before = own->counter;
  world->StepFor(2.0);
  EXPECT_GE(own->counter - before, exact ? 36 : 25);
  EXPECT_LE(own->counter - before, 44);
}

// Pausing stops delivery to the game, not the connection: B is still stepped, and whatever arrives
// is held until the queue runs again.
TEST_P(Scenario, PausedQueueHoldsEverythingAndResumeDeliversInOrder) {
  TestClient& a = world->InRoom("A", "R", Options());
  TestClient& b = world->InRoom("B", "R", Options());
  ASSERT_TRUE(world->AllSee({&a, &b}, 2));
  b->SetMessageQueueRunning(false);
  b.rec->events.clear();
  engine::GameObject* obj;
  {
    engine::App::Scope scope(*a.app);
    obj = a->Instantiate("Soldier", {}, {});
    obj->GetComponent<Soldier>()->view().RPC("Note", RpcTarget::Others, std::string("hello"));
    a->SetRoomProperties({{"X", int32_t(1)}});
    // Two writes of one key check that held reports are not merged: B must later see X=1 and then
    // X=2.
    a->SetRoomProperties({{"X", int32_t(2)}});
    a->SetLocalPlayerProperties({{"Team", int32_t(1)}});
  }
  // The report of A's last write shows that the server has handled everything before it. The half
  // second after that gives B's messages time to arrive and be held.
  ASSERT_TRUE(world->StepUntil([&] { return a.rec->Has("playerProps:1"); }));
  world->StepFor(0.5);
  EXPECT_TRUE(b.rec->events.empty());
  EXPECT_FALSE(b->currentRoom()->Has("X"));
  EXPECT_EQ(b.SoldierOf(1001), nullptr);

  b->SetMessageQueueRunning(true);
  // One step must deliver all that was held. The object has to come before its call, or Note would
  // find no view 1001 to run on.
  world->Step();
  ASSERT_NE(b.SoldierOf(1001), nullptr);
  ASSERT_EQ(b.SoldierOf(1001)->calls.size(), 1u);
  EXPECT_EQ(b.SoldierOf(1001)->calls[0].args, "hello");
  EXPECT_EQ(b.rec->events, (std::vector<std::string>{"roomProps:{X=1}", "roomProps:{X=2}", "playerProps:1:{Team=1}"}));

  // A client that pauses on joining (to load its map first) gets the cached objects after it resumes.
  TestClient& c = world->Connected("C");
  c.rec->pauseOnJoin = true;
  c->JoinOrCreateRoom("R", Options());
  // Entering the room is not held back by the pause, only what follows it, so inRoom holds while
  // the cached object is still missing.
  ASSERT_TRUE(world->StepUntil([&] { return c->inRoom(); }));
  world->StepFor(0.5);
  EXPECT_EQ(c.SoldierOf(1001), nullptr);
  c->SetMessageQueueRunning(true);
  world->Step();
  EXPECT_NE(c.SoldierOf(1001), nullptr);
}

// Each client estimates the server's clock over its own delayed link. The estimates must agree
// with one another and, on the loopback, with the hub's clock itself.
TEST_P(Scenario, ClocksOfThreeClientsAgree) {
  server::rooms::LoopbackLinkOptions net;
  net.latency = 0.03;
  net.jitter = 0.02;
  std::vector<TestClient*> clients;
  for (const char* name : {"A", "B", "C"}) {
    TestClient& c = world->Add(name, net);
    c->Connect("v1");
    clients.push_back(&c);
  }
  ASSERT_TRUE(world->StepUntil(
      [&] { return std::all_of(clients.begin(), clients.end(), [](TestClient* c) { return (*c)->isConnected(); }); }));
  // These seconds also carry the later check that even the slowest clock reads more than 2.5.
  world->StepFor(3.0);
  double lo = 1e9, hi = -1e9;
  for (TestClient* c : clients) {
    lo = std::min(lo, (*c)->time());
    hi = std::max(hi, (*c)->time());
    EXPECT_GT((*c)->ping(), 0);
  }
  // Within the jitter of the loopback links (and a frame of stepping in turn).
  EXPECT_LT(hi - lo, net.jitter + RoomsWorld::kFrame) << "clocks " << lo << " .. " << hi;
  EXPECT_GT(lo, 2.5);
  // Over ENet there is no hub, and so no server clock to compare with. On the loopback the slack
  // is 0.03 + 0.02 + two frames, about 83 ms.
  if (world->hub()) {
    EXPECT_NEAR(lo, world->hub()->Now(), net.latency + net.jitter + 2 * RoomsWorld::kFrame);
  }
}

TEST_P(Scenario, BackgroundTimeoutDisconnects) {
  TestClient& a = world->InRoom("A", "R", Options());
  a->SetBackgroundTimeout(3.0);
  // A paused App is still stepped by the world, unlike a frozen client, so its link stays alive
  // and the client's own 3 second limit is what ends the connection.
  a.app->SetPaused(true);
  // Two seconds stay below the limit of 3; the wait after it covers the remainder.
  world->StepFor(2.0);
  EXPECT_TRUE(a->isConnected()) << "a short pause keeps the connection";
  ASSERT_TRUE(world->StepUntil([&] { return a.rec->Has("disconnected"); }, 5));
  EXPECT_EQ(a.rec->Matching({"left", "disconnected"}),
            (std::vector<std::string>{"left", "disconnected:background timeout"}));
}

// Scene objects are not instantiated over the network: each client creates its own Beacon, and the
// two are matched by view number. Such a view has owner 0, the room, and counts as the master's
// own.
TEST_P(Scenario, SceneViewsAreTheRoomsAndFollowTheMaster) {
  TestClient& a = world->InRoom("A", "R", Options());
  TestClient& b = world->InRoom("B", "R", Options());
  ASSERT_TRUE(world->AllSee({&a, &b}, 2));
  Beacon* beacon[2];
  int i = 0;
  for (TestClient* t : {&a, &b}) {
    engine::App::Scope scope(*t->app);
    beacon[i++] = &t->app->CreateObject("RoomController").AddComponent<Beacon>();
  }
  world->Step();  // Start gives the views their number
  EXPECT_TRUE(beacon[0]->view().isMine());
  EXPECT_FALSE(beacon[1]->view().isMine());
  EXPECT_EQ(beacon[1]->view().ownerActor(), 0);
  EXPECT_EQ(beacon[1]->view().owner(), nullptr);
  // Several records, not just one, show that the stream keeps flowing. Each carries the master's
  // actor number, so 1 is expected now and 2 after the handover.
  ASSERT_TRUE(world->StepUntil([&] { return beacon[1]->fromMaster.size() >= 3; }));
  EXPECT_TRUE(beacon[0]->fromMaster.empty());
  EXPECT_EQ(beacon[1]->fromMaster.back(), 1);

  // Any player may call on it; the master's copy changes hands with the role.
  {
    engine::App::Scope scope(*b.app);
    beacon[1]->view().RPC("PostActivityRemote", RpcTarget::All, std::string(""), std::string(" B joined"),
                          std::string(""), int32_t(0), int32_t(0));
  }
  ASSERT_TRUE(world->StepUntil([&] { return beacon[0]->reports.size() == 1; }));
  // The report is the sender's number, a colon and the text, whose leading blank comes from the
  // call's parameter.
  EXPECT_EQ(beacon[0]->reports[0], "2: B joined");
  EXPECT_EQ(beacon[1]->reports.size(), 1u);
  a->SetMasterClient(*a->GetPlayer(2));
  // A received nothing while it was master, so its first record, with the value 2, proves that the
  // writing and reading sides have swapped.
  ASSERT_TRUE(world->StepUntil([&] { return !beacon[0]->fromMaster.empty() && beacon[0]->fromMaster.back() == 2; }));
  EXPECT_TRUE(beacon[1]->view().isMine());
  EXPECT_FALSE(beacon[0]->view().isMine());
}

TEST_P(Scenario, AMessageTooLargeForTheServerIsNotSent) {
  TestClient& a = world->InRoom("A", "R", Options());
  TestClient& b = world->InRoom("B", "R", Options());
  ASSERT_TRUE(world->AllSee({&a, &b}, 2));
  // The server would disconnect a peer for it; the client keeps it back and says so.
  a->SetLocalPlayerProperties({{"Blob", std::string(20000, 'x')}});
  // A small write after the large one shows that the connection still works, and its arrival means
  // that the large one is not merely late.
  a->SetLocalPlayerProperties({{"Team", int32_t(1)}});
  ASSERT_TRUE(world->StepUntil([&] { return b->GetPlayer(1)->Has("Team"); }));
  EXPECT_TRUE(a->isConnected());
  EXPECT_FALSE(b->GetPlayer(1)->Has("Blob"));
  bool logged = false;
  // The line must begin with the fixed text and contain the limit further on; the size between
  // them is left open.
  for (const auto& line : a.app->log.Texts(engine::LogLevel::Error))
    logged |= line.rfind("room service: SetProperties of ", 0) == 0 &&
              line.find("not sent (limit 16384)") != std::string::npos;
  EXPECT_TRUE(logged);
}

TEST_P(Scenario, ALateJoinerReadsARoomStateLargerThanOneClientMessage) {
  // Each write is within the server's per-message limit, but together the tables make a join
  // snapshot far beyond it; the joiner must still read it rather than drop the connection.
  TestClient& a = world->InRoom("A", "R", Options());
  TestClient& c = world->InRoom("C", "R", Options());
  for (TestClient* writer : {&a, &c}) {
    // Ten values of 1000 characters keep each write below 16384, while six writes from each of two
    // players add up to 120,000 characters.
    for (int w = 0; w < 6; ++w) {
      Table t;
      for (int k = 0; k < 10; ++k) t["K" + std::to_string(w * 10 + k)] = std::string(1000, char('a' + w));
      (*writer)->SetLocalPlayerProperties(t);
    }
  }
  // K59 belongs to the last write of each player, so its arrival means that all six are in.
  ASSERT_TRUE(world->StepUntil([&] { return a->localPlayer().Has("K59") && c->localPlayer().Has("K59"); }));
  TestClient& b = world->Connected("B");
  b->JoinOrCreateRoom("R", Options());
  // Ending on a lost connection too makes that failure show at once instead of after the full
  // wait.
  ASSERT_TRUE(world->StepUntil([&] { return b->inRoom() || !b->isConnected(); }));
  EXPECT_TRUE(b->isConnected());
  ASSERT_TRUE(b->inRoom());
  // Player 2 is C, and K59 was written in round w = 5, whose letter is 'a' + 5, 'f'.
  EXPECT_EQ(b->GetPlayer(2)->Get<std::string>("K59"), std::string(1000, 'f'));
}

// Needs no room service, so it is a plain test that runs once and not per transport.
TEST(RoomStream, ReadsBackInOrderAndMarksAMismatch) {
  auto out = platform::RoomStream::ForWriting();
  out.Write(engine::Vector3(1, 2, 3));
  out.Write(int32_t(4));
  out.Write(true);
  auto in = platform::RoomStream::ForReading(out.TakeValues());
  EXPECT_TRUE(in.Read<engine::Vector3>() == engine::Vector3(1, 2, 3));
  // The failed read gives a zero value but still uses up its slot, at index 1 counting from 0, so
  // the next read gets the bool.
  EXPECT_EQ(in.Read<float>(), 0.0f) << "an int read as float is a mismatch, not a conversion";
  EXPECT_TRUE(in.bad());
  EXPECT_EQ(in.badIndex(), 1u);
  EXPECT_TRUE(in.Read<bool>()) << "reading goes on in order";
  EXPECT_EQ(in.Read<int32_t>(), 0) << "past the end";
}

// TransportName supplies the last part of each test's name, as in
// Transports/Scenario.VersionsDoNotMeet/Enet, so one transport can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Transports, Scenario,
                         testing::Values(Transport::Loopback, Transport::Enet, Transport::EnetTwoHosts), TransportName);

}  // namespace
}  // namespace rooms_client_test
