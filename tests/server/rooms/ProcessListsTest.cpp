// The real vantrell-rooms's lobby lists: a lobby peer gets the whole list once, then only what
// changed; a list larger than one message arrives in pages; a peer that missed updates (skipped
// while its queue was full, or away in a room) catches up to the exact list.
#include <gtest/gtest.h>

#include <algorithm>

#include "UdpWorld.hpp"

using namespace rooms_test;

namespace {

std::vector<std::string> StatusLines(const RoomsProcess& server) {
  std::vector<std::string> out;
  for (const auto& line : Lines(server.Log()))
    if (line.find("status: ") != std::string::npos) out.push_back(line);
  return out;
}

// Takes the count from the newest status line, so it lags the server by up to one
// --status-interval. The 14 is the length of "lists skipped ", and stoull stops at the first
// character after the digits. No status line yet reads as 0, which lets a wait on "> 0" simply
// keep waiting.
uint64_t ListsSkipped(const RoomsProcess& server) {
  auto lines = StatusLines(server);
  if (lines.empty()) return 0;
  auto at = lines.back().find("lists skipped ");
  return at == std::string::npos ? 0 : std::stoull(lines.back().substr(at + 14));
}

pr::RoomOptions Listed(const std::string& map) {
  pr::RoomOptions o;
  o.maxPlayers = 16;
  o.customProperties = {{"MapName", map}, {"GameMode", std::string("TDM")}, {"Secret", 1}};
  o.lobbyProperties = {"MapName", "GameMode"};
  return o;
}

// The pointer goes into the client's own list, so it is good only until the next pump applies a
// page. Look the room up again inside each wait rather than keeping the result.
const pr::RoomInfo* Find(const RawClient& c, const std::string& name) {
  for (const auto& r : c.List())
    if (r.name == name) return &r;
  return nullptr;
}

// Counting from 100 keeps the names equally long, Room100 to Room139 for 40 rooms, so entries
// differ in size only by their properties.
std::string RoomName(int i) { return "Room" + std::to_string(100 + i); }

}  // namespace

TEST(RoomsProcessLists, AfterTheWholeListOnlyAChangedRoomIsSentAndARemovedOneVanishes) {
  RoomsProcess server({"--listen", "127.0.0.1:0", "--config", ShippedConfig()});
  ASSERT_NE(server.port, 0) << server.Log();
  UdpWorld w(server.port);
  constexpr int kRooms = 40;
  // These pointers stay good while more clients join, because UdpWorld holds each client through a
  // unique_ptr.
  std::vector<RawClient*> masters;
  std::vector<std::string> names;
  for (int i = 0; i < kRooms; ++i) {
    names.push_back(RoomName(i));
    // InRoom returns only once the join is confirmed, so the rooms come into being one by one in
    // the order of `names`. The 400-byte map names make the whole list at least 16000 bytes, large
    // enough to dwarf a one-room update.
    masters.push_back(&w.InRoom("M" + std::to_string(i), names.back(), Listed(std::string(400, char('a' + i % 26)))));
  }
  RawClient& lobby = w.Connected("L");
  ASSERT_TRUE(w.RunUntil([&] { return lobby.List().size() == size_t(kRooms); })) << lobby.List().size();
  EXPECT_EQ(lobby.ListNames(), names) << "creation order";
  // Both counters are running totals, so they are noted before the change and subtracted
  // afterwards.
  const size_t whole = lobby.listBytes;
  const size_t pages = lobby.listPages;

  // Room 17 was listed with 'r' repeated, so the new value differs in content but not in length.
  masters[17]->Send(pr::SetProperties{0, {{"MapName", std::string(400, 'z')}}, {}});
  ASSERT_TRUE(w.RunUntil([&] {
    const auto* r = Find(lobby, names[17]);
    return r && r->properties.at("MapName") == pr::Value(std::string(400, 'z'));
  }));
  const size_t delta = lobby.listBytes - whole;
  RecordProperty("wholeListBytes", int(whole));
  RecordProperty("deltaBytes", int(delta));
  EXPECT_EQ(lobby.listPages, pages + 1);
  // One room of 40 costs about a fortieth of the whole list; the bound of a twentieth leaves room
  // for message overhead.
  EXPECT_LT(delta * 20, whole) << "delta " << delta << " B, whole list " << whole << " B";
  ASSERT_TRUE(lobby.Last<pr::RoomList>());
  EXPECT_FALSE(lobby.Last<pr::RoomList>()->replace);
  ASSERT_EQ(lobby.Last<pr::RoomList>()->rooms.size(), 1u);
  EXPECT_EQ(lobby.Last<pr::RoomList>()->rooms[0].name, names[17]);

  // The room goes with its last player; every other entry stays where it was.
  masters[3]->Send(pr::Leave{});
  ASSERT_TRUE(w.RunUntil([&] { return lobby.List().size() == size_t(kRooms - 1); }));
  EXPECT_EQ(Find(lobby, names[3]), nullptr);
  EXPECT_EQ(lobby.Last<pr::RoomList>()->removed, (std::vector<std::string>{names[3]}));
  RawClient& late = w.Connected("Late");
  // listUpdates rises only when the last page of an update is in, so this cannot stop at a
  // half-built list.
  ASSERT_TRUE(w.RunUntil([&] { return late.listUpdates == 1; }));
  EXPECT_EQ(late.List(), lobby.List()) << "the deltas end where a fresh whole list starts";
  EXPECT_TRUE(lobby.listErrors.empty());
}

TEST(RoomsProcessLists, ALobbyOfMoreRoomsThanAPageCarriesArrivesWholeInPages) {
  RoomsProcess server({"--listen", "127.0.0.1:0", "--config", WriteConfig(R"({"limits": {"maxListedRooms": 4}})")});
  ASSERT_NE(server.port, 0) << server.Log();
  UdpWorld w(server.port);
  std::vector<std::string> names;
  for (int i = 0; i < 10; ++i) {
    names.push_back(RoomName(i));
    w.InRoom("M" + std::to_string(i), names.back(), Listed("Dust"));
  }
  RawClient& lobby = w.Connected("L");
  ASSERT_TRUE(w.RunUntil([&] { return lobby.listUpdates == 1; }));
  EXPECT_EQ(lobby.ListNames(), names);
  EXPECT_EQ(lobby.listPages, 3u) << "4 + 4 + 2 rooms";
  auto all = lobby.All<pr::RoomList>();
  ASSERT_EQ(all.size(), 3u);
  // Only the first page replaces the old list and the later ones add to it; `more` stays set until
  // the last page completes the update.
  EXPECT_TRUE(all[0].replace && all[0].more);
  EXPECT_TRUE(!all[1].replace && all[1].more);
  EXPECT_TRUE(!all[2].replace && !all[2].more);
  for (const auto& page : all) EXPECT_LE(page.rooms.size(), 4u);
  EXPECT_TRUE(lobby.listErrors.empty());
}

TEST(RoomsProcessLists, APeerThatMissedUpdatesCatchesUpToTheExactList) {
  // A tiny list budget, so that a peer that stops reading soon skips lists.
  RoomsProcess server({"--listen", "127.0.0.1:0", "--config",
                       WriteConfig(R"({"lobbyRefreshSeconds": 0, "lobbyChangeDelay": 0,
                                       "limits": {"maxQueuedBytesForLists": 1024, "maxListedRooms": 3}})"),
                       "--status-interval", "0.2"});
  ASSERT_NE(server.port, 0) << server.Log();
  UdpWorld w(server.port);
  std::vector<RawClient*> masters;
  // Four rooms with three to a page make even this first list take two pages.
  for (int i = 0; i < 4; ++i) masters.push_back(&w.InRoom("M" + std::to_string(i), RoomName(i), Listed("Dust")));
  RawClient& deaf = w.Connected("Deaf");
  RawClient& away = w.Connected("Away");
  ASSERT_TRUE(w.RunUntil([&] { return deaf.List().size() == 4 && away.List().size() == 4; }));
  // Joining takes this peer out of the lobby and makes it the second player in Room100, which
  // matters for the player count at the end.
  away.Send(pr::JoinOrCreate{RoomName(0), {}, false});
  ASSERT_TRUE(w.RunUntil([&] { return away.Count<pr::Joined>() == 1; }));
  // PumpAll now passes this client over, so its ENet host is not serviced and acknowledges
  // nothing. Reliable data for it piles up on the server, where two of the 700-byte map names
  // below already exceed the 1024-byte budget.
  deaf.paused = true;

  // Rooms come, change, go, and one name comes back as a new room (last in the list).
  for (int i = 4; i < 12; ++i)
    masters.push_back(&w.InRoom("M" + std::to_string(i), RoomName(i), Listed(std::string(700, 'q'))));
  masters[2]->Send(pr::SetProperties{0, {{"MapName", std::string("Office")}}, {}});
  masters[1]->Send(pr::Leave{});
  masters[6]->Send(pr::Leave{});
  // Both departures must be confirmed before the name is used again. The next join travels on
  // another connection with no order between them, so it could otherwise land in the old Room101.
  ASSERT_TRUE(w.RunUntil([&] { return masters[1]->Count<pr::Left>() == 1 && masters[6]->Count<pr::Left>() == 1; }));
  w.InRoom("Again", RoomName(1), Listed("Reborn"));
  // Shows that a list really was skipped; without this the catch-up below could pass with nothing
  // missed.
  ASSERT_TRUE(w.RunUntil([&] { return ListsSkipped(server) > 0; })) << server.Log();

  RawClient& fresh = w.Connected("Fresh");
  ASSERT_TRUE(w.RunUntil([&] { return fresh.listUpdates == 1; }));
  // 4 rooms at first, 8 more, 2 gone and 1 reborn: 4 + 8 - 2 + 1 = 11.
  ASSERT_EQ(fresh.List().size(), 11u);
  EXPECT_EQ(fresh.ListNames().back(), RoomName(1));
  EXPECT_EQ(Find(fresh, RoomName(1))->properties.at("MapName"), pr::Value(std::string("Reborn")));

  deaf.paused = false;
  // The fresh peer's list was built from nothing, so it serves as the reference for one built from
  // a gap.
  ASSERT_TRUE(w.RunUntil([&] { return deaf.List() == fresh.List(); })) << deaf.ListNames().size();
  away.Send(pr::Leave{});
  // Leaving also changes the player count of Room100, so both lists are still moving here and the
  // wait compares them anew each time.
  ASSERT_TRUE(w.RunUntil([&] { return away.Count<pr::Left>() == 1 && away.List() == fresh.List(); }));
  EXPECT_EQ(Find(away, RoomName(0))->playerCount, 1);
  EXPECT_TRUE(deaf.listErrors.empty() && away.listErrors.empty());
  // linkDown is never reset, so false means the peer caught up over its first connection.
  EXPECT_FALSE(deaf.linkDown);
}
