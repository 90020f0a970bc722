// The room-service core through raw clients over the loopback transport.
#include <gtest/gtest.h>

#include <algorithm>

#include "LoopbackWorld.hpp"

using namespace rooms_test;

namespace {

// Drives the room server through raw clients on a simulated link and checks joining, lobby lists,
// properties, the master role, cached objects, relays, the clock and connecting. Clients queue
// messages, the world is run until an expected reply has arrived, and only then are message
// counts, contents and the server's own state compared. Actor numbers follow join order, starting
// at 1 in each room, and many expectations rest on that. Most checks that something must not
// happen run the world a little longer first, so that a stray message would show up. The options
// built here list two of the three room properties for the lobby; Secret is left out on purpose,
// and a maxPlayers of 0 sets no cap of the room's own.
pr::RoomOptions Options(int32_t maxPlayers = 0) {
  pr::RoomOptions o;
  o.maxPlayers = maxPlayers;
  o.customProperties = {{"MapName", std::string("Dust")}, {"GameMode", std::string("TDM")}, {"Secret", 1}};
  o.lobbyProperties = {"MapName", "GameMode"};
  return o;
}

// Reads the latest Joined without checking it, so call it only for a client that has already
// joined.
int32_t LocalActor(const RawClient& c) { return c.Last<pr::Joined>()->localActor; }

}  // namespace

// Covers the join outcomes in turn: created, joined, full, closed and not found, then the removal
// of an empty room.
TEST(RoomsServer, JoinOrCreateNumbersPlayersAndRefusesFullClosedOrMissingRooms) {
  LoopbackWorld w;
  RawClient& a = w.InRoom("A", "R", Options(2));
  auto ja = a.Last<pr::Joined>();
  ASSERT_TRUE(ja);
  EXPECT_TRUE(ja->created);
  EXPECT_EQ(ja->localActor, 1);
  EXPECT_EQ(ja->masterActor, 1);
  // Whoever joins gets all room properties, including those that the lobby does not show.
  EXPECT_EQ(ja->properties.at("Secret"), pr::Value(1));

  RawClient& b = w.InRoom("B", "R", Options(2));
  auto jb = b.Last<pr::Joined>();
  ASSERT_TRUE(jb);
  EXPECT_FALSE(jb->created);
  EXPECT_EQ(jb->localActor, 2);
  EXPECT_EQ(jb->masterActor, 1);
  // The list includes the joiner itself and is in order of actor number.
  ASSERT_EQ(jb->players.size(), 2u);
  EXPECT_EQ(jb->players[0].nickname, "A");
  EXPECT_EQ(jb->players[1].nickname, "B");
  ASSERT_TRUE(w.RunUntil([&] { return a.Count<pr::PlayerJoined>() == 1; }));
  EXPECT_EQ(a.Last<pr::PlayerJoined>()->player.actor, 2);

  // InRoom also returns when the join is refused, so the failure can be read right after it.
  RawClient& c = w.InRoom("C", "R", Options(2));
  ASSERT_TRUE(c.Last<pr::JoinFailed>());
  EXPECT_EQ(c.Last<pr::JoinFailed>()->code, pr::JoinFailure::Full);

  // Actor numbers are never reused: B leaves, the next joiner is 3.
  b.Send(pr::Leave{});
  ASSERT_TRUE(w.RunUntil([&] { return b.Count<pr::Left>() == 1 && a.Count<pr::PlayerLeft>() == 1; }));
  // A refused client stays connected and may try again on the same link.
  c.Send(pr::JoinOrCreate{"R", Options(2), true});
  ASSERT_TRUE(w.RunUntil([&] { return c.Count<pr::Joined>() == 1; }));
  EXPECT_EQ(LocalActor(c), 3);

  pr::RoomOptions closed = Options();
  closed.open = false;
  // D still gets in as the creator; a closed room turns away those who come later.
  w.InRoom("D", "Closed", closed);
  RawClient& e = w.InRoom("E", "Closed", closed);
  ASSERT_TRUE(e.Last<pr::JoinFailed>());
  EXPECT_EQ(e.Last<pr::JoinFailed>()->code, pr::JoinFailure::Closed);

  // The last field is false, so a missing room is reported instead of created.
  e.Send(pr::JoinOrCreate{"Nowhere", {}, false});
  ASSERT_TRUE(w.RunUntil([&] { return e.Count<pr::JoinFailed>() == 2; }));
  EXPECT_EQ(e.Last<pr::JoinFailed>()->code, pr::JoinFailure::NotFound);

  // The room goes with its last player.
  a.Send(pr::Leave{});
  c.Send(pr::Leave{});
  // Only R goes; D is still in Closed, which is the one room left.
  ASSERT_TRUE(w.RunUntil([&] { return w.hub.Server().Stats().rooms == 1; }));
}

// Rooms are separated by app and by version: a lobby client sees neither the rooms nor the counts
// of another one.
TEST(RoomsServer, LobbyListsVisibleRoomsWithListedPropertiesPerAppAndVersion) {
  LoopbackWorld w;
  w.InRoom("A", "Public", Options(8));
  pr::RoomOptions hidden = Options();
  hidden.visible = false;
  w.InRoom("B", "Hidden", hidden);
  w.InRoom("C", "OtherVersion", Options(), "v2");
  RawClient& lobby = w.Connected("L");
  RawClient& other = w.Connected("O", "v1", "other");

  // The list and the statistics are separate messages, so both are awaited.
  ASSERT_TRUE(w.RunUntil([&] { return lobby.listUpdates > 0 && lobby.Count<pr::LobbyStats>() > 0; }));
  auto list = lobby.List();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "Public");
  EXPECT_EQ(list[0].playerCount, 1);
  EXPECT_EQ(list[0].maxPlayers, 8);
  EXPECT_TRUE(list[0].open);
  // Secret is missing because the room's lobbyProperties do not name it.
  EXPECT_EQ(list[0].properties, (pr::Table{{"GameMode", std::string("TDM")}, {"MapName", std::string("Dust")}}));
  auto stats = *lobby.Last<pr::LobbyStats>();
  EXPECT_EQ(stats.rooms, 2);          // hidden rooms count, other versions do not
  EXPECT_EQ(stats.playersOnline, 3);  // A, B and L
  ASSERT_TRUE(w.RunUntil([&] { return other.listUpdates > 0; }));
  EXPECT_TRUE(other.List().empty());

  // Same name, other version: a separate room.
  RawClient& v2 = w.InRoom("D", "Public", Options(), "v2");
  // Actor 1 shows that D opened a room of its own; in the v1 room of that name it would have been
  // 2.
  EXPECT_EQ(LocalActor(v2), 1);

  // A change reaches the lobby quickly; an unchanged list is not sent again.
  w.InRoom("E", "Public", Options(8));
  // The second argument is the time allowed, here half a second for the change to show.
  ASSERT_TRUE(w.RunUntil([&] { return lobby.List()[0].playerCount == 2; }, 0.5));
  size_t lists = lobby.Count<pr::RoomList>();
  w.Run(2.0);
  EXPECT_EQ(lobby.Count<pr::RoomList>(), lists);
}

// Pages are cut by bytes too; a peer away for longer than the removals the list keeps gets the
// whole list again rather than a delta.
TEST(RoomsServer, ListPagesByBytesAndAPeerFarBehindGetsTheWholeList) {
  sr::ServerConfig config = TestConfig();
  // Two rooms with 700-byte map names need at least 1400 bytes, over the 1024 allowed, so each
  // page holds one room.
  config.limits.maxRoomListBytes = 1024;
  config.lobbyRefreshSeconds = 0;
  config.lobbyChangeDelay = 0;
  LoopbackWorld w(config);
  pr::RoomOptions fat = Options();
  fat.customProperties["MapName"] = std::string(700, 'm');
  std::vector<std::string> names;
  for (int i = 0; i < 4; ++i) {
    names.push_back("Fat" + std::to_string(i));
    w.InRoom("F" + std::to_string(i), names.back(), fat);
  }
  RawClient& lobby = w.Connected("L");
  // One update may span several pages: four pages arrive here, but they count as a single update.
  ASSERT_TRUE(w.RunUntil([&] { return lobby.listUpdates == 1; }));
  EXPECT_EQ(lobby.ListNames(), names);
  EXPECT_EQ(lobby.listPages, 4u) << "one room of about 800 bytes a page";
  for (const auto& page : lobby.All<pr::RoomList>()) EXPECT_LE(pr::Encode(page).size(), 1024u);

  RawClient& away = w.Connected("Away");
  ASSERT_TRUE(w.RunUntil([&] { return away.listUpdates == 1; }));
  // While in a room the client is out of the lobby and falls behind on its list.
  away.Send(pr::JoinOrCreate{names[0], {}, false});
  ASSERT_TRUE(w.RunUntil([&] { return away.Count<pr::Joined>() == 1; }));
  for (int i = 0; i < 70; ++i) {  // more removals than the list keeps (kMinKeptRemovals)
    RawClient& c = w.InRoom("C" + std::to_string(i), "Brief" + std::to_string(i), Options());
    // Leaving empties the room, so each round adds one removal to the list's history.
    c.Send(pr::Leave{});
    ASSERT_TRUE(w.RunUntil([&] { return c.Count<pr::Left>() == 1; }));
  }
  // Forgets the earlier pages so that the first RoomList found below is the one sent on the return
  // to the lobby.
  away.Clear();
  away.Send(pr::Leave{});
  ASSERT_TRUE(w.RunUntil([&] { return away.Count<pr::Left>() == 1 && away.Count<pr::RoomList>() > 0; }));
  // The replace flag tells the client to drop its old list; a delta could no longer name every
  // removed room.
  EXPECT_TRUE(away.All<pr::RoomList>()[0].replace);
  // The first page alone is not enough, so this waits until both clients hold equal lists.
  ASSERT_TRUE(w.RunUntil([&] { return away.List() == lobby.List(); }));
  EXPECT_EQ(away.ListNames(), names);
  EXPECT_TRUE(away.listErrors.empty() && lobby.listErrors.empty());
}

TEST(RoomsServer, PropertyWritesEchoToEveryoneWithTheTrueSender) {
  LoopbackWorld w;
  RawClient& a = w.InRoom("A", "R", Options());
  RawClient& b = w.InRoom("B", "R", Options());
  w.Run(0.1);

  b.Send(pr::SetProperties{2, {{"Team", 1}, {"Ping", 40}}, {}});
  ASSERT_TRUE(
      w.RunUntil([&] { return a.Count<pr::PropertiesChanged>() == 1 && b.Count<pr::PropertiesChanged>() == 1; }));
  auto seen = *a.Last<pr::PropertiesChanged>();
  // The writer gets the same message as everyone else, with the sender filled in by the server.
  EXPECT_EQ(seen, *b.Last<pr::PropertiesChanged>());
  EXPECT_EQ(seen.actor, 2);
  EXPECT_EQ(seen.sender, 2);
  EXPECT_EQ(seen.changes.size(), 2u);

  // The master writes another player's table and the room's; null removes a key.
  a.Send(pr::SetProperties{2, {{"PlayerHP", 100}}, {}});
  // Actor 0 addresses the room's own table.
  a.Send(pr::SetProperties{0, {{"GameStatus", 0}, {"Secret", pr::Null{}}}, {}});
  // Three in all: B's own write and the two by the master.
  ASSERT_TRUE(w.RunUntil([&] { return b.Count<pr::PropertiesChanged>() == 3; }));
  // The table belongs to player 2, but the sender is the master who wrote it.
  EXPECT_EQ(b.All<pr::PropertiesChanged>()[1].sender, 1);
  auto room = w.hub.Server().Rooms().at(0);
  EXPECT_EQ(room.properties.count("Secret"), 0u);
  EXPECT_EQ(room.properties.at("GameStatus"), pr::Value(0));
  // Index 1 is a position in the player list, not an actor number; it is B, the second to join.
  EXPECT_EQ(room.players.at(1).properties.at("PlayerHP"), pr::Value(100));

  // Compare-and-set: a stale expectation is refused and changes nothing.
  a.Send(pr::SetProperties{0, {{"GameStatus", 1}}, {{"GameStatus", 2}}});
  ASSERT_TRUE(w.RunUntil([&] { return a.Count<pr::Refused>() == 1; }));
  EXPECT_EQ(a.Last<pr::Refused>()->code, pr::Refusal::ExpectationFailed);
  EXPECT_EQ(w.hub.Server().Rooms().at(0).properties.at("GameStatus"), pr::Value(0));
}

// Sends a row of writes as B, actor 2, and checks after each one that exactly the expected side,
// refusals or changes, has grown.
TEST(RoomsServer, NonMasterMayWriteOnlyItsOwnTableAndSharedRoomKeys) {
  LoopbackWorld w;
  RawClient& a = w.InRoom("A", "R", Options());
  RawClient& b = w.InRoom("B", "R", Options());
  RawClient& c = w.InRoom("C", "R", Options());
  w.Run(0.1);

  struct Case {
    pr::SetProperties write;
    bool allowed;
  };
  const std::vector<Case> cases = {
      {{1, {{"PlayerHP", 0}}, {}}, false},                      // another player's table
      {{0, {{"GameStatus", 1}}, {}}, false},                    // a master-owned room key
      {{0, {{"HowPlayer", 3}, {"GameStatus", 1}}, {}}, false},  // one foreign key refuses the whole write
      {{0, {{"TeamAScore", 1}}, {}}, false},                    // scores are the master's
      {{0, {{"C4Who", std::string("B")}}, {}}, false},          // so is the bomb carrier
      {{0, {{"HowPlayer", 3}}, {}}, true},                      // a shared room key
      {{2, {{"Team", 2}}, {}}, true},                           // its own table
  };
  size_t refusals = 0, changes = 0;
  for (const auto& k : cases) {
    b.Send(k.write);
    if (k.allowed)
      ++changes;
    else
      ++refusals;
    // Both totals must match, so a write that is wrongly allowed or wrongly refused makes the wait
    // run out.
    ASSERT_TRUE(
        w.RunUntil([&] { return b.Count<pr::Refused>() == refusals && c.Count<pr::PropertiesChanged>() == changes; }));
    // Gives a stray extra change time to arrive before A's count is compared.
    w.Run(0.05);
    EXPECT_EQ(a.Count<pr::PropertiesChanged>(), changes);
  }
  EXPECT_EQ(b.Last<pr::Refused>()->code, pr::Refusal::WriteDenied);
  EXPECT_TRUE(w.LogHas("player 2 may not write the table of player 1"));
  // GameStatus was tried alone and next to a permitted key; neither write left a trace.
  EXPECT_EQ(w.hub.Server().Rooms().at(0).properties.count("GameStatus"), 0u);
}

// The role moves from 1 to 2 when A leaves, to 4 by B's choice, and back to 2 when D falls silent.
TEST(RoomsServer, MasterPassesOnLeaveOnTimeoutAndByChoice) {
  LoopbackWorld w;
  RawClient& a = w.InRoom("A", "R", Options());
  RawClient& b = w.InRoom("B", "R", Options());
  RawClient& c = w.InRoom("C", "R", Options());
  RawClient& d = w.InRoom("D", "R", Options());

  a.Send(pr::Leave{});
  ASSERT_TRUE(w.RunUntil([&] { return c.Count<pr::MasterSwitched>() == 1; }));
  // The first number is the new master, the second the previous one.
  EXPECT_EQ(*c.Last<pr::MasterSwitched>(), (pr::MasterSwitched{2, 1}));

  // Only the master hands the role on.
  c.Send(pr::SetMaster{3});
  ASSERT_TRUE(w.RunUntil([&] { return c.Count<pr::Refused>() == 1; }));
  EXPECT_EQ(c.Last<pr::Refused>()->code, pr::Refusal::NotMaster);
  b.Send(pr::SetMaster{4});
  ASSERT_TRUE(w.RunUntil([&] { return c.Count<pr::MasterSwitched>() == 2 && b.Count<pr::MasterSwitched>() == 2; }));
  EXPECT_EQ(*c.Last<pr::MasterSwitched>(), (pr::MasterSwitched{4, 2}));

  // The master goes silent: after the peer timeout the lowest remaining actor takes over.
  w.frozen = [&](RawClient* x) { return x == &d; };
  ASSERT_TRUE(w.RunUntil([&] { return c.Count<pr::MasterSwitched>() == 3; }, 30));
  // Actors 2 and 3 remain and 2 is the lowest; having given the role away does not rule B out.
  EXPECT_EQ(*c.Last<pr::MasterSwitched>(), (pr::MasterSwitched{2, 4}));
  EXPECT_TRUE(c.Last<pr::PlayerLeft>()->timedOut);
  EXPECT_EQ(c.Last<pr::PlayerLeft>()->actor, 4);
}

// Follows objects from creation through refused numbers, destruction and late joins to their
// owner's leaving, then repeats the leave in a room that keeps them.
TEST(RoomsServer, InstantiationsAreCachedForLateJoinersAndLeaveWithTheirOwner) {
  LoopbackWorld w;
  RawClient& a = w.InRoom("A", "R", Options());
  RawClient& b = w.InRoom("B", "R", Options());
  // View numbers are the owner's actor number times 1000 plus a positive index, so A, actor 1,
  // uses 1001.
  a.Send(pr::Instantiate{1001, "Player", {1, 2, 3}, {0, 0, 0, 1}, {std::string("skin")}});
  b.Send(pr::Instantiate{2001, "Player", {4, 5, 6}, {0, 0, 0, 1}, {}});
  b.Send(pr::Instantiate{2002, "Grenade", {}, {}, {}});
  // Creators get no copy of their own objects: A sees B's two and B sees A's one.
  ASSERT_TRUE(w.RunUntil([&] { return a.Count<pr::Instantiated>() == 2 && b.Count<pr::Instantiated>() == 1; }));
  EXPECT_EQ(a.All<pr::Instantiated>()[0].owner, 2);

  // Forged or duplicate view numbers are refused.
  b.Send(pr::Instantiate{1002, "Player", {}, {}, {}});
  b.Send(pr::Instantiate{2001, "Player", {}, {}, {}});
  b.Send(pr::Instantiate{2000, "Player", {}, {}, {}});
  ASSERT_TRUE(w.RunUntil([&] { return b.Count<pr::Refused>() == 3; }));
  for (const auto& r : b.All<pr::Refused>()) EXPECT_EQ(r.code, pr::Refusal::BadView);

  // Destroy: by the owner or the master only.
  a.Send(pr::Destroy{2002});  // A is master
  ASSERT_TRUE(w.RunUntil([&] { return b.Count<pr::Destroyed>() == 1; }));
  // View 1001 is A's and B is not the master, so this becomes the fourth refusal.
  b.Send(pr::Destroy{1001});
  ASSERT_TRUE(w.RunUntil([&] { return b.Count<pr::Refused>() == 4; }));

  RawClient& late = w.InRoom("Late", "R", Options());
  auto cached = late.Last<pr::Joined>()->instantiations;
  // Grenade 2002 was destroyed, so only the two players remain, in the order they were created.
  ASSERT_EQ(cached.size(), 2u);
  EXPECT_EQ(cached[0].viewId, 1001);
  EXPECT_EQ(cached[0].data, (pr::ValueList{std::string("skin")}));
  EXPECT_EQ(cached[1].viewId, 2001);
  EXPECT_EQ(cached[1].position, (pr::Vector3{4, 5, 6}));

  b.Send(pr::Leave{});
  ASSERT_TRUE(w.RunUntil([&] { return late.Count<pr::PlayerLeft>() == 1; }));
  // Checked as soon as PlayerLeft is seen, so the removal of B's object must arrive no later than
  // that notice.
  ASSERT_EQ(late.Count<pr::Destroyed>(), 1u);
  EXPECT_EQ(late.Last<pr::Destroyed>()->viewId, 2001);
  EXPECT_EQ(a.Last<pr::Destroyed>()->viewId, 2001);
  // What is left is A's 1001.
  EXPECT_EQ(w.hub.Server().Rooms().at(0).cachedInstantiations, 1u);

  // A room that keeps a leaver's objects.
  pr::RoomOptions keep = Options();
  // With this off, objects outlive their owner, and the others get no Destroyed when K2 leaves.
  keep.cleanupCacheOnLeave = false;
  RawClient& k1 = w.InRoom("K1", "Keep", keep);
  RawClient& k2 = w.InRoom("K2", "Keep", keep);
  k2.Send(pr::Instantiate{2001, "Player", {}, {}, {}});
  ASSERT_TRUE(w.RunUntil([&] { return k1.Count<pr::Instantiated>() == 1; }));
  k2.Send(pr::Leave{});
  ASSERT_TRUE(w.RunUntil([&] { return k1.Count<pr::PlayerLeft>() == 1; }));
  EXPECT_EQ(k1.Count<pr::Destroyed>(), 0u);
}

// New actor numbers would give a rejoining player a new allowance each time, so the cache needs a
// bound for the whole room.
TEST(RoomsServer, ARoomThatKeepsLeaversObjectsStaysBoundedUnderRejoins) {
  sr::ServerConfig config = TestConfig();
  // Two views for each of two players bounds the cache at 4; the four rounds ask for 8.
  config.limits.maxViewsPerPlayer = 2;
  config.limits.maxPlayersPerRoom = 2;
  LoopbackWorld w(config);
  pr::RoomOptions keep = Options();
  keep.cleanupCacheOnLeave = false;
  RawClient& stay = w.InRoom("Stay", "Keep", keep);
  RawClient& churn = w.Connected("Churn");
  for (int round = 0; round < 4; ++round) {
    // Starts the counts again, so that the waits for one Joined and one Left refer to this round.
    churn.Clear();
    churn.Send(pr::JoinOrCreate{"Keep", keep, true});
    ASSERT_TRUE(w.RunUntil([&] { return churn.Count<pr::Joined>() == 1; }));
    const int32_t actor = churn.Last<pr::Joined>()->localActor;
    // Churn gets a new actor number each round, 2 to 5, so its view numbers never repeat and
    // refusals cannot come from duplicates.
    churn.Send(pr::Instantiate{actor * 1000 + 1, "Player", {}, {}, {}});
    churn.Send(pr::Instantiate{actor * 1000 + 2, "Player", {}, {}, {}});
    churn.Send(pr::Leave{});
    ASSERT_TRUE(w.RunUntil([&] { return churn.Count<pr::Left>() == 1; }));
  }
  EXPECT_TRUE(stay.linkUp);
  EXPECT_EQ(w.hub.Server().Rooms().at(0).cachedInstantiations, 4u);
  // Because of the clearing, these are the refusals of the last round only, when the cache was
  // already full.
  auto refused = churn.All<pr::Refused>();
  ASSERT_FALSE(refused.empty());
  EXPECT_EQ(refused.back().code, pr::Refusal::LimitExceeded);
}

// Checks who receives calls and stream updates, and that the sender number comes from the server.
TEST(RoomsServer, CallsAndStreamsGoToTheOthersStampedWithTheTrueSender) {
  LoopbackWorld w;
  RawClient& a = w.InRoom("A", "R", Options());
  RawClient& b = w.InRoom("B", "R", Options());
  RawClient& c = w.InRoom("C", "R", Options());
  b.Send(pr::Instantiate{2001, "Player", {}, {}, {}});
  ASSERT_TRUE(w.RunUntil([&] { return c.Count<pr::Instantiated>() == 1; }));

  b.Send(pr::RpcCall{2001, "DamageRemote", pr::RpcTarget::All, {pr::IntArray{3, 1, 2}, int32_t(2)}});
  b.Send(pr::RpcCall{100, "PostActivityRemote", pr::RpcTarget::Others, {std::string("x")}});
  b.Send(pr::RpcCall{5001, "Nowhere", pr::RpcTarget::All, {}});  // no such view: dropped
  ASSERT_TRUE(w.RunUntil([&] { return a.Count<pr::RpcRelayed>() == 2 && c.Count<pr::RpcRelayed>() == 2; }));
  w.Run(0.1);
  EXPECT_EQ(b.Count<pr::RpcRelayed>(), 0u);  // the sender ran it itself
  EXPECT_EQ(a.Count<pr::RpcRelayed>(), 2u);
  for (const auto& r : a.All<pr::RpcRelayed>()) EXPECT_EQ(r.sender, 2);
  // An integer array inside the parameters arrives with its type and order unchanged.
  EXPECT_EQ(a.All<pr::RpcRelayed>()[0].params[0], pr::Value(pr::IntArray{3, 1, 2}));

  // Streams: the owner's view and, for scene views, only the master's.
  b.Send(pr::StreamUpdate{2001, 1, 5.5, {pr::Vector3{1, 2, 3}}}, pr::Channel::Unreliable);
  c.Send(pr::StreamUpdate{2001, 1, 5.5, {}}, pr::Channel::Unreliable);  // not its view
  b.Send(pr::StreamUpdate{166, 1, 5.5, {}}, pr::Channel::Unreliable);   // not the master
  a.Send(pr::StreamUpdate{166, 1, 6.5, {true}}, pr::Channel::Unreliable);
  // Of the four updates sent, the two permitted ones reach C.
  ASSERT_TRUE(w.RunUntil([&] { return c.Count<pr::StreamRelayed>() == 2; }));
  w.Run(0.1);
  EXPECT_EQ(c.Count<pr::StreamRelayed>(), 2u);
  auto streams = c.All<pr::StreamRelayed>();
  // The updates come from different clients on the unreliable channel, so their order is not
  // fixed; sorting by sender makes them comparable.
  std::sort(streams.begin(), streams.end(), [](const auto& x, const auto& y) { return x.sender < y.sender; });
  EXPECT_EQ(streams[0], (pr::StreamRelayed{1, 166, 1, 6.5, {true}}));
  EXPECT_EQ(streams[1], (pr::StreamRelayed{2, 2001, 1, 5.5, {pr::Vector3{1, 2, 3}}}));
  // A gets B's update but not its own.
  EXPECT_EQ(a.Count<pr::StreamRelayed>(), 1u);
}

TEST(RoomsServer, ClockIsSecondsSinceStartAndShowsInPongs) {
  LoopbackWorld w;
  // The first link number is a delay of 0.05 s each way, which the bounds below rely on.
  RawClient& a = w.Connected("A", "v1", "vantrell", {0.05, 0, 0});
  w.Run(3.0);
  double before = w.t;
  a.Send(pr::Ping{123.0});
  ASSERT_TRUE(w.RunUntil([&] { return a.Count<pr::Pong>() == 1; }));
  auto pong = *a.Last<pr::Pong>();
  EXPECT_EQ(pong.clientTime, 123.0);
  // The server stamps its time after the ping has travelled and before the pong does. A ping sent
  // at 3.00 and answered by 3.10 must carry 3.05; the 1e-9 allows for rounding.
  EXPECT_GE(pong.serverTime, before + 0.05 - 1e-9);
  EXPECT_LE(pong.serverTime, w.t - 0.05 + 1e-9);
}

// Each new version string opens a lobby of its own, so empty ones have to be removed or the server
// would collect them.
TEST(RoomsServer, LobbiesOfVersionsNobodyUsesAnyMoreGo) {
  LoopbackWorld w;
  RawClient& stay = w.InRoom("Stay", "R", Options());
  RawClient& churn = w.Add();
  for (int i = 0; i < 20; ++i) {
    // Still true from the previous round; left so, the wait after Disconnect would pass at once.
    churn.linkDown = false;
    churn.Open();
    ASSERT_TRUE(w.RunUntil([&] { return churn.linkUp; }));
    churn.Send(pr::Connect{pr::kProtocolVersion, "vantrell", "made-up-" + std::to_string(i), "x"});
    // The client keeps its messages across reconnects, so the expected count grows by one each
    // round.
    ASSERT_TRUE(w.RunUntil([&] { return churn.Count<pr::Connected>() == size_t(i + 1); }));
    churn.Link().Disconnect();
    ASSERT_TRUE(w.RunUntil([&] { return churn.linkDown; }));
  }
  // Only the lobby that Stay's room belongs to remains; removal gets up to 5 seconds.
  ASSERT_TRUE(w.RunUntil([&] { return w.hub.Server().Stats().lobbies == 1; }, 5));
  EXPECT_EQ(stay.Count<pr::Joined>(), 1u);
}

TEST(RoomsServer, ConnectIsCheckedAgainstAppsAndProtocol) {
  LoopbackWorld w;
  RawClient& unknown = w.Connected("A", "v1", "stranger");
  ASSERT_TRUE(w.RunUntil([&] { return unknown.linkDown; }));
  // The reason arrives before the link closes, so the client can tell why it was turned away.
  EXPECT_EQ(unknown.Last<pr::ConnectFailed>()->code, pr::ConnectFailure::UnknownApp);

  RawClient& old = w.Add();
  old.Open();
  ASSERT_TRUE(w.RunUntil([&] { return old.linkUp; }));
  // The app is a known one, so only the protocol number can cause this failure.
  old.Send(pr::Connect{99, "vantrell", "v1", "x"});
  ASSERT_TRUE(w.RunUntil([&] { return old.linkDown; }));
  EXPECT_EQ(old.Last<pr::ConnectFailed>()->code, pr::ConnectFailure::ProtocolMismatch);

  // A link connects again after it closed.
  RawClient& again = w.Connected("B");
  again.Link().Disconnect();
  ASSERT_TRUE(w.RunUntil([&] { return again.linkDown; }));
  again.linkDown = false;
  again.Open();
  ASSERT_TRUE(w.RunUntil([&] { return again.linkUp; }));
  again.Send(pr::Connect{pr::kProtocolVersion, "vantrell", "v1", "B"});
  // The second Connected shows that the same link object works again after closing.
  ASSERT_TRUE(w.RunUntil([&] { return again.Count<pr::Connected>() == 2; }));
  // The two refused clients and B's first connection no longer count as peers.
  EXPECT_EQ(w.hub.Server().Stats().peers, 1u);
}
